// SPDX-License-Identifier: GPL-3.0-or-later
// Reading small files the user hands us (output files are atomicFileSink's),
// and whether two names are one file.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <optional>
#include <string>
#include <sys/stat.h>

// Gradient files and config.ini are a few lines; anything much larger is a
// mistake (or /dev/zero) and would only exhaust memory.
constexpr std::size_t smallFileLimit = 1 << 20;

// Why a small file could not be read. Only regular files are read: a pipe or
// a device could block or never end.
enum class readStatus {
    ok,
    missing,    // no such file (a first run without config.ini, say)
    cannotOpen, // the system's reason is in the error number
    folder,
    device,
    pipe,
    socket,
    tooLarge,   // larger than the limit, or grew beyond it while being read
    cannotRead, // the system's reason is in the error number
};

// Reads the whole file into `bytes` (cleared on failure) and reports nothing,
// so that the caller can choose its own words, or silence. `error` (may be
// null) receives the system's error number where there is one, else 0.
[[nodiscard]] readStatus readSmallFile(const wxString& path, std::string& bytes, std::size_t limit = smallFileLimit,
                                       int* error = nullptr);

// The first `count` bytes of the regular file (all of it when shorter), to
// tell what it is before reading it whole; the same refusals as
// readSmallFile, but none for its size.
[[nodiscard]] readStatus readFileStart(const wxString& path, std::string& bytes, std::size_t count,
                                       int* error = nullptr);

// A sentence naming the file and saying what is wrong with it.
wxString describeReadFailure(readStatus status, int error, const wxString& path, std::size_t limit = smallFileLimit);

// readSmallFile for a caller that only words a failure: nothing when the file
// was read, else describeReadFailure's sentence, for the caller to log or show.
[[nodiscard]] std::optional<wxString> readSmallFileOrExplain(const wxString& path, std::string& bytes,
                                                             std::size_t limit = smallFileLimit);

// The file a name stands for, to tell whether two names are one file: its
// device and inode when it exists (links followed, hard links alike), else
// the absolute path that writing to the name would create, links followed.
struct fileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
    // For a file that exists: the entry the links lead to, its folder's
    // device and inode, so that two names a volume takes as one (PIC.PNG and
    // pic.png on FAT or exFAT, whose inode numbers through FUSE need not
    // agree) can be told by asking the volume.
    std::string entry;
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
};
fileIdentity identityOf(const wxString& name);
// Whether the folder (an existing one) takes names that differ only in the
// case of ASCII letters as one: asked of the volume itself, by a probe file
// made there and looked up in the other case, then removed.
bool folderIgnoresCase(const std::string& folder);
// The file an open descriptor (standard output, say) writes to; one that is
// no regular file (a terminal, a pipe) counts as none.
fileIdentity identityOfDescriptor(int fd);
bool isSameFile(const fileIdentity& a, const fileIdentity& b);
