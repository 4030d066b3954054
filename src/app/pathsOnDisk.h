// SPDX-License-Identifier: GPL-3.0-or-later
// Names as the system takes them, for the file layer: a name's bytes, its
// folder, and where a chain of symbolic links from it ends.
#pragma once

#include <wx/string.h>

#include <functional>
#include <string>
#include <sys/stat.h>

// The bytes the system knows the file by; empty when the name cannot be
// encoded for the system.
std::string systemName(const wxString& path);

// The folder that holds the name: "." for a bare name, "/" for one in the root.
std::string folderOf(const std::string& name);

// How a walk along a chain of symbolic links ended.
enum class chainEnd {
    entry,        // at a name that is no link: `info` describes it
    missing,      // at a name that leads to nothing, which writing would create
    cannotLook,   // lstat() failed otherwise; `error` says why
    cannotRead,   // a link could not be read; `error` says why
    tooManyLinks, // the kernel, too, gives up on the chain here
    stopped,      // the caller's check stopped before following a link
};

struct linkChainEnd {
    chainEnd how = chainEnd::entry;
    std::string path;    // where the walk stopped: the last name looked at
    struct stat info {}; // of `path`: with entry, the file; with stopped, the link
    int error = 0;
};

// Whether to follow the link at `link` (its lstat() in `info`); called before
// each link is read.
using linkCheck = std::function<bool(const std::string& link, const struct stat& info)>;

// Follows the chain of links that starts at `name`, link by link, each
// relative one from the folder that holds it, as the kernel would on open().
linkChainEnd walkLinks(const std::string& name, const linkCheck& follow = nullptr);
