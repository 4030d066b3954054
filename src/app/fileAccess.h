// Reading small files the user hands us, and writing output files all or
// nothing: the two places where the program touches files by name.
#pragma once

#include "app/temporaryNames.h"
#include "core/rule/byteSink.h"

#include <wx/string.h>

#include <cstddef>
#include <memory>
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
wxString describeReadFailure(readStatus status, int error, const wxString& path,
                             std::size_t limit = smallFileLimit);

// readSmallFile for a caller that only words a failure: nothing when the file
// was read, else describeReadFailure's sentence, for the caller to log or show.
[[nodiscard]] std::optional<wxString> readSmallFileOrExplain(const wxString& path, std::string& bytes,
                                                             std::size_t limit = smallFileLimit);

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

    wxString target;         // as the caller named it, for messages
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
