// SPDX-License-Identifier: GPL-3.0-or-later
// Output files written all or nothing: atomicFileSink, and the failure it
// keeps for the front ends to word.
#pragma once

#include "app/temporaryNames.h"
#include "core/rule/byteSink.h"

#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <string>
#include <sys/stat.h>

// Why an output file could not be written. The system's reason, where there
// is one, is in `error`.
enum class writeProblem {
    none,
    cannotWrite,         // opening, writing, naming or renaming failed: `error`
    folder,              // the name is a folder
    readOnly,            // the file has no write permission: kept as it is
    linkPlantedByOther,  // `link`, another user's, in a shared sticky folder
    socket,              // a socket can't be written as a file
    pipeWithoutReader,   // nothing reads from the pipe
    changedWhileOpening, // swapped for another kind of file as it was opened
};

// The first failure of an atomicFileSink, with what its message names.
struct writeFailure {
    writeProblem problem = writeProblem::none;
    int error = 0;
    bool direct = false;     // written directly: a device or pipe may hold some bytes already
    wxString target;         // as the caller named it
    std::string destination; // the file the bytes were to go to, links followed
    std::string link;        // the link that was not followed

    explicit operator bool() const { return problem != writeProblem::none; }
};

// A sentence naming the output and saying what went wrong; empty for none.
[[nodiscard]] wxString describeWriteFailure(const writeFailure& failure);

// Saves to a file the way an editor does. A symbolic link at the target is
// followed to the file it leads to, and that file is replaced in one step by
// a temporary file written beside it: until commit(), and after any failure,
// the old file is untouched and the temporary file is removed (it has no
// name at all where the file system allows, and a signal that stops the
// program removes a named one). A writable file in a folder that takes no
// new file is written in place instead. The new file
// keeps the old one's mode, and its owner and group where the system allows.
// A device, a pipe or standard output named as the target (/dev/stdout) is
// written directly instead, never replaced, and a file that standard output
// was sent to is appended to; commit() then only closes it. A folder, a
// read-only file and, in a shared sticky folder such as /tmp, a link planted
// by another user are refused. The first failure is kept for the caller to
// word with describeWriteFailure; nothing is logged.
class atomicFileSink : public byteSink {
public:
    explicit atomicFileSink(const wxString& path);
    ~atomicFileSink() override;
    atomicFileSink(const atomicFileSink&) = delete;
    atomicFileSink& operator=(const atomicFileSink&) = delete;
    bool isOpen() const { return descriptor >= 0; }
    [[nodiscard]] bool write(const char* data, std::size_t size) override;
    [[nodiscard]] bool commit();
    // What went wrong first, if anything did.
    const writeFailure& failure() const { return problem; }
    // Whether the folder took no new file, so the old one was written over,
    // and the sentence saying so (empty when it was not).
    bool writtenInPlace() const { return inPlace; }
    [[nodiscard]] wxString describeInPlaceWrite() const;

private:
    enum class ending { missing, entry, openFile };
    [[nodiscard]] bool followLinks(const std::string& name, ending& end, struct stat& info);
    [[nodiscard]] bool mayReplace(const struct stat& info);
    void openReplacement(const struct stat* existing);
    void openInPlace();
    [[nodiscard]] bool nameUnnamedFile();
    void openDirect(mode_t type);
    void refuse(writeProblem why, int error = 0);
    void fail(int error);

    wxString target; // as the caller named it, for messages
    writeFailure problem;
    std::string destination; // the file the bytes go to, links followed
    std::string temporary;   // empty once committed or removed
    int descriptor = -1;
    bool direct = false;
    bool unnamed = false; // an O_TMPFILE file, named only at commit()
    bool inPlace = false; // the folder takes no new file: written over
    std::unique_ptr<temporaryNameGuard> guard;

public:
    // Tests: temporary files get a name from the start, as on file systems
    // without unnamed ones.
    static inline bool namedTemporaryFilesOnly = false;
};
