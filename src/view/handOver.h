// SPDX-License-Identifier: GPL-3.0-or-later
// One viewer window per file and user: the first viewer of a file listens on
// a socket named after the user and the file; a second viewer of the same
// file asks the first to reload and come to the front, and then exits.
// Plain POSIX, no toolkit.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// The socket's name (in the abstract namespace, so that nothing is left on
// disk when a viewer dies): the user's number and a hash of the file's
// canonical path. The path, not the file's inode: the converter replaces the
// file with a new one each time.
std::string handOverName(uid_t user, std::string_view canonicalPath);

// The path with links and dots resolved; the path itself when it does not
// exist (the viewer then refuses it anyway).
std::string canonicalPathOf(const std::string& path);

class handOverListener {
public:
    handOverListener() = default;
    ~handOverListener();
    handOverListener(const handOverListener&) = delete;
    handOverListener& operator=(const handOverListener&) = delete;

    // Starts listening under `name`; false when another viewer already does.
    bool listen(const std::string& name);
    int descriptor() const { return socketDescriptor; }
    // Takes one waiting request; true when it came from this user and asked
    // to show the file, which the caller then does. Never blocks.
    bool takeRequest();

private:
    int socketDescriptor = -1;
};

// Asks the viewer listening under `name` to show its file again; true when
// it answered within a few seconds. False at once when what listens there
// is not this user's: someone else took the name, and the caller shows the
// file itself.
bool handOverTo(const std::string& name);
