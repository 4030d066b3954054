// SPDX-License-Identifier: GPL-3.0-or-later
// Output files written all or nothing: atomicFileSink, which replaces the
// file a name leads to in one step, or writes a device or pipe directly.

#include "app/atomicFileSink.h"

#include "app/pathsOnDisk.h"
#include "platform/descriptorIo.h"
#include "platform/textBytes.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <random>
#include <sys/vfs.h>
#include <unistd.h>

namespace {


const char* const temporaryPattern = ".tessarine-XXXXXX";

// File systems without unnamed temporary files say so in one of these ways.
bool unnamedFilesUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

bool folderRefusesNewFiles(int error)
{
    return error == EACCES || error == EPERM;
}

// The X's of a temporary name, as mkstemp fills them.
void fillRandomPart(std::string& name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (std::size_t x = name.rfind("XXXXXX"); x < name.size(); ++x)
        name[x] = letters[pick(random)];
}

// The kernel's protected-symlinks rule, applied whatever the system's setting:
// in a folder anyone may write to but only owners may delete from (like
// /tmp), another user can plant a link at the name we are about to write, so
// only links of our own or of the folder's owner are followed there.
bool plantedByAnother(const struct stat& link, const struct stat& folder)
{
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && link.st_uid != geteuid() && link.st_uid != folder.st_uid;
}

// A link in /proc (/dev/stdout leads to /proc/self/fd/1) names an open file,
// not a place on disk: a pipe's "pipe:[1234]" is no path, and a file there is
// the one the shell opened. Only the kernel follows such a link.
bool inProc(const std::string& link)
{
    struct statfs system;
    return statfs(folderOf(link).c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// Devices, pipes and terminals are written in place: a regular file put in
// their stead would break whatever else uses them (as root, /dev/null).
bool writtenDirectly(mode_t mode)
{
    return !S_ISREG(mode) && !S_ISDIR(mode) && !S_ISLNK(mode);
}

// The process's umask. umask() can only read it by setting it, which leaves
// it 0 for a moment: another thread creating a file then, or reading the
// umask the same way, would see 0. The system shows it in /proc as well.
mode_t currentUmask()
{
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return mode_t(mask);
    }
    static std::mutex settingIt;
    const std::lock_guard<std::mutex> hold(settingIt);
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The mode a new file gets from open(); mkstemp makes its files private.
mode_t creationMode()
{
    return 0666 & ~currentUmask();
}

// Gives the replacement the old file's owner and group where the system
// allows it (root may; a user may keep a group of theirs) and returns the
// mode to give it: the old file's, without set-user or set-group bits that
// would now belong to someone else.
mode_t keepOwner(int descriptor, const struct stat& existing)
{
    if (fchown(descriptor, existing.st_uid, existing.st_gid) == 0)
        return existing.st_mode & 07777;
    const bool groupKept = fchown(descriptor, uid_t(-1), existing.st_gid) == 0;
    return existing.st_mode & (groupKept ? 02777 : 0777);
}

// A volume that keeps no modes (FAT through FUSE says ENOSYS, the kernel's
// vfat EPERM) takes files all the same, as `echo > file` shows: the mode is
// kept where the volume can keep one, and is no reason to give up.
bool storesNoModes(int error)
{
    return error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// A reader that goes away makes the kernel end the whole program with
// SIGPIPE; held back, the write fails with EPIPE and is reported instead.
class sigpipeHeld {
public:
    explicit sigpipeHeld(bool wanted) : active(wanted)
    {
        if (!active)
            return;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    }
    ~sigpipeHeld()
    {
        if (!active)
            return;
        // Only the signal our own write raised is taken away.
        if (brokenPipe && !alreadyPending) {
            const timespec now{};
            while (sigtimedwait(&pipeOnly, nullptr, &now) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    sigpipeHeld(const sigpipeHeld&) = delete;
    sigpipeHeld& operator=(const sigpipeHeld&) = delete;
    void sawBrokenPipe() { brokenPipe = true; }

private:
    bool active;
    bool alreadyPending = false;
    bool brokenPipe = false;
    sigset_t pipeOnly{};
    sigset_t previous{};
};

} // namespace

// ----------------------------------------------------------------------------
// output files
// ----------------------------------------------------------------------------

atomicFileSink::atomicFileSink(const wxString& path) : target(path)
{
    const std::string name = systemName(path);
    if (name.empty()) {
        fail(path.empty() ? ENOENT : EILSEQ);
        return;
    }
    ending end = ending::missing;
    struct stat info;
    if (!followLinks(name, end, info))
        return;
    if (end == ending::missing)
        openReplacement(nullptr);
    else if (S_ISDIR(info.st_mode))
        refuse(writeProblem::folder);
    else if (end == ending::openFile || writtenDirectly(info.st_mode))
        openDirect(info.st_mode);
    else if (mayReplace(info))
        openReplacement(&info);
}

atomicFileSink::~atomicFileSink()
{
    if (descriptor >= 0)
        close(descriptor);
    if (!temporary.empty())
        unlink(temporary.c_str());
}

// rename() would replace a link itself with a plain file, so the chain is
// followed here, link by link, to the file it leads to, checking each link
// before it is followed. `info` describes that file unless it is missing.
bool atomicFileSink::followLinks(const std::string& name, ending& end, struct stat& info)
{
    bool refused = false;
    bool openFile = false;
    const linkChainEnd chain = walkLinks(name, [&](const std::string& link, const struct stat& linkInfo) {
        destination = link; // for the messages
        struct stat folder;
        if (stat(folderOf(link).c_str(), &folder) != 0) {
            fail(errno);
            refused = true;
        } else if (plantedByAnother(linkInfo, folder)) {
            problem.link = link;
            refuse(writeProblem::linkPlantedByOther);
            refused = true;
        } else {
            openFile = inProc(link);
        }
        return !refused && !openFile;
    });
    destination = chain.path;
    info = chain.info;
    switch (chain.how) {
    case chainEnd::entry:
        end = ending::entry;
        return true;
    case chainEnd::missing: // a dangling link creates its target
        end = ending::missing;
        return true;
    case chainEnd::stopped:
        if (refused)
            return false;
        end = ending::openFile;
        if (stat(destination.c_str(), &info) == 0)
            return true;
        fail(errno);
        return false;
    case chainEnd::cannotLook:
    case chainEnd::cannotRead:
    case chainEnd::tooManyLinks:
        break;
    }
    fail(chain.error);
    return false;
}

// Root passes every access check, so a file without any write permission
// (mode 0444) is taken as the owner's wish to keep it as it is.
bool atomicFileSink::mayReplace(const struct stat& info)
{
    const bool allowed = faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) == 0;
    if (!allowed && errno != EACCES) {
        fail(errno);
        return false;
    }
    if (!allowed || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        refuse(writeProblem::readOnly);
        return false;
    }
    return true;
}

// The new content goes to a temporary file beside the destination, renamed
// over it on commit. Where the file system allows, the file has no name until
// its content is complete, so that nothing is left behind whatever stops the
// program (SIGKILL and a power cut included); elsewhere it has a name that a
// stopping signal removes. The name is short and fixed apart from the random
// part: one made by appending to the destination's name would not fit beside
// a name already at the system's limit of 255 bytes.
//
// A file with other hard links is replaced too: the name written to gets the
// new content and the other names keep the old one. Writing into the shared
// file instead would leave it truncated or half-written after a failure.
void atomicFileSink::openReplacement(const struct stat* existing)
{
    const std::string folder = folderOf(destination);
    int created = namedTemporaryFilesOnly ? -1 : open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (created < 0 && (namedTemporaryFilesOnly || unnamedFilesUnsupported(errno))) {
        std::string pattern = folder + "/" + temporaryPattern;
        created = mkostemp(pattern.data(), O_CLOEXEC);
        if (created >= 0) {
            temporary = pattern;
            guard = std::make_unique<temporaryNameGuard>(temporary);
        }
    }
    if (created < 0) {
        if (existing && folderRefusesNewFiles(errno))
            openInPlace();
        else
            fail(errno);
        return;
    }
    descriptor = created;
    unnamed = temporary.empty();
    const mode_t mode = existing ? keepOwner(descriptor, *existing) : creationMode();
    if (fchmod(descriptor, mode) != 0 && !storesNoModes(errno))
        fail(errno);
}

// A writable file in a folder that takes no new file (as an ordinary user, a
// file of yours in someone else's folder) can't be replaced; it is written
// the way `echo > file` writes it, as editors fall back to.
void atomicFileSink::openInPlace()
{
    const int opened = open(destination.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) {
        fail(errno);
        return;
    }
    descriptor = opened;
    inPlace = true;
}

// Gives the finished unnamed file a temporary name beside the destination.
// linkat() through /proc works for everyone; AT_EMPTY_PATH needs a privilege
// but no /proc.
bool atomicFileSink::nameUnnamedFile()
{
    const std::string procName = "/proc/self/fd/" + std::to_string(descriptor);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folderOf(destination) + "/" + temporaryPattern;
        fillRandomPart(name);
        int linked = linkat(AT_FDCWD, procName.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT)
            linked = linkat(descriptor, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            temporary = name;
            guard = std::make_unique<temporaryNameGuard>(temporary);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// A regular file reached through /proc is standard output sent to a file by
// the shell: appended to, as with ">>" (after ">" the file is empty anyway).
void atomicFileSink::openDirect(mode_t type)
{
    direct = true;
    if (S_ISSOCK(type)) {
        refuse(writeProblem::socket);
        return;
    }
    // Non-blocking, so that a pipe nobody reads from fails at once instead of
    // waiting for a reader; blocking again for the writes.
    const int append = S_ISREG(type) ? O_APPEND : 0;
    const int opened = open(destination.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | append);
    if (opened < 0) {
        if (errno == ENXIO && S_ISFIFO(type))
            refuse(writeProblem::pipeWithoutReader);
        else
            fail(errno);
        return;
    }
    descriptor = opened;
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        fail(errno);
        return;
    }
    // Swapped for a file or folder since we looked: writing into it without
    // truncating would mix old and new bytes.
    if (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode) != S_ISREG(type)) {
        refuse(writeProblem::changedWhileOpening);
        return;
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        fail(errno);
}

// Only the first failure is kept: later ones follow from it.
void atomicFileSink::refuse(writeProblem why, int error)
{
    if (!problem) {
        problem.problem = why;
        problem.error = error;
        problem.direct = direct;
        problem.target = target;
        problem.destination = destination;
    }
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
    if (!temporary.empty())
        unlink(temporary.c_str());
    temporary.clear();
    guard.reset();
}

void atomicFileSink::fail(int error)
{
    refuse(writeProblem::cannotWrite, error);
}

bool atomicFileSink::write(const char* data, std::size_t size)
{
    if (descriptor < 0)
        return false;
    sigpipeHeld held(direct);
    // A short write (a disk filling up) is retried, so that the failure comes
    // with its real reason instead of passing unnoticed.
    if (writeAll(descriptor, data, size))
        return true;
    const int error = errno;
    if (error == EPIPE)
        held.sawBrokenPipe();
    fail(error);
    return false;
}

bool atomicFileSink::commit()
{
    if (descriptor < 0)
        return false;
    if (unnamed && !nameUnnamedFile()) {
        fail(errno);
        return false;
    }
    const int written = descriptor;
    descriptor = -1;
    // Linux frees the descriptor even when close() is interrupted.
    if (close(written) != 0 && errno != EINTR) {
        fail(errno);
        return false;
    }
    if (direct || inPlace)
        return true;
    // rename() replaces the destination in one step and refuses a folder.
    if (rename(temporary.c_str(), destination.c_str()) != 0) {
        fail(errno);
        return false;
    }
    temporary.clear();
    guard.reset();
    return true;
}

namespace {

// The output as the user named it, and the file a link led to when that
// differs.
wxString shownTarget(const wxString& target, const std::string& destination)
{
    if (destination.empty() || destination == systemName(target))
        // TRANSLATORS: a name in quotes, as in the other messages.
        return wxString::Format(_("'%s'"), readableName(target));
    return wxString::Format(_("'%s' (a link to '%s')"), readableName(target), readableBytes(destination));
}

} // namespace

wxString atomicFileSink::describeInPlaceWrite() const
{
    if (!inPlace)
        return wxString();
    return wxString::Format(_("The folder of %s takes no new file, so the file is written in place."),
                            shownTarget(target, destination));
}

wxString describeWriteFailure(const writeFailure& failure)
{
    const wxString shown = shownTarget(failure.target, failure.destination);
    switch (failure.problem) {
    case writeProblem::none:
        break;
    case writeProblem::cannotWrite:
        // Written directly, a device or pipe may already have taken some bytes.
        if (failure.direct)
            return wxString::Format(_("Can't write to %s (%s)."), shown, wxSysErrorMsgStr(failure.error));
        return wxString::Format(_("Can't write the file %s (%s); nothing was changed there."), shown,
                                wxSysErrorMsgStr(failure.error));
    case writeProblem::folder:
        return wxString::Format(_("%s is a folder; nothing was written."), shown);
    case writeProblem::readOnly:
        return wxString::Format(_("%s is read-only; nothing was changed there."), shown);
    case writeProblem::linkPlantedByOther:
        return wxString::Format(_("The symbolic link '%s' belongs to another user and lies in a folder that "
                                  "anyone may write to; it is not followed, and '%s' was not written."),
                                readableBytes(failure.link), readableName(failure.target));
    case writeProblem::socket:
        return wxString::Format(_("%s is a socket, which can't be written as a file."), shown);
    case writeProblem::pipeWithoutReader:
        return wxString::Format(_("%s is a pipe that nothing reads from; nothing was written."), shown);
    case writeProblem::changedWhileOpening:
        return wxString::Format(_("%s changed while it was being opened; nothing was written."), shown);
    }
    return wxString();
}
