/*
 * Copies everything a descriptor yields into a new temporary file and keeps that file's name until
 * the copy is removed. copyFrom first drops any earlier copy, makes the file with mkostemp,
 * records the name in the object and in a static buffer the signal handler reads, then streams the
 * bytes through copyAll. On a failed copy, on a failed close, or when the object is destroyed,
 * remove unlinks the file and restores the signal actions saved before. The handler, the name
 * buffer and the saved actions are shared statics, so two copies alive at once would overwrite
 * each other's.
 */
#include "standardInputCopy.h"

#include "textBytes.h"

#include <wx/log.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The name a signal handler removes; one copy exists at a time.
char pendingName[4096];
constexpr int watchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previousActions[sizeof watchedSignals / sizeof watchedSignals[0]];

// Removes the file, then restores the default action and raises the signal again, so the process
// still ends as that signal would end it; unlink, signal and raise are all async-signal-safe.
extern "C" void removeCopyAndStop(int signalNumber)
{
    if (pendingName[0] != '\0')
        unlink(pendingName);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void watchSignals(const std::string& name)
{
    // The name with its terminating zero fits, because copyFrom refuses any name of sizeof
    // pendingName characters or more before it gets here.
    std::memcpy(pendingName, name.c_str(), name.size() + 1);
    struct sigaction action{};
    // The previous actions are kept so that unwatchSignals can put them back.
    action.sa_handler = removeCopyAndStop;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i)
        sigaction(watchedSignals[i], &action, &previousActions[i]);
}

void unwatchSignals()
{
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i)
        sigaction(watchedSignals[i], &previousActions[i], nullptr);
    // Cleared after the old actions are back, so a handler that still runs finds an empty name and
    // unlinks nothing.
    pendingName[0] = '\0';
}

std::string temporaryFolder()
{
    const char* chosen = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return chosen && *chosen ? chosen : "/tmp";
}

// A read that waits for more when the descriptor was left non-blocking.
ssize_t readSome(int fd, char* into, std::size_t size)
{
    for (;;) {
        const ssize_t got = read(fd, into, size);
        if (got >= 0)
            return got;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        pollfd watch{fd, POLLIN, 0};
        // Waits with no timeout until the descriptor is readable, then the loop reads again.
        poll(&watch, 1, -1);
    }
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        // A write that puts nothing for a nonzero size gets ENOSPC, so the caller's report has a
        // cause.
        if (put == 0)
            errno = ENOSPC;
        if (put <= 0)
            return false;
        data += put;
        size -= std::size_t(put);
    }
    return true;
}

} // namespace

standardInputCopy::~standardInputCopy()
{
    remove();
}

void standardInputCopy::remove()
{
    if (name.empty())
        return;
    unlink(name.c_str());
    unwatchSignals();
    name.clear();
}

bool standardInputCopy::copyFrom(int fd, std::uint64_t limit)
{
    remove();
    const std::string folder = temporaryFolder();
    std::string chosen = folder + "/tessarine-stdin-XXXXXX";
    // The template must fit pendingName with its zero: the suffix is 23 characters, so a folder
    // name of 4073 characters makes 4096 and is refused.
    if (chosen.size() >= sizeof pendingName) {
        wxLogError("No temporary file can be made for standard input: the folder name '%s' is too long.",
                   readableName(argumentText(folder.c_str())));
        return false;
    }
    const int copy = mkostemp(chosen.data(), O_CLOEXEC);
    if (copy < 0) {
        wxLogError("No temporary file can be made for standard input in '%s': %s.",
                   readableName(argumentText(folder.c_str())), wxSysErrorMsgStr(errno));
        return false;
    }
    name = chosen;
    // Watched before any byte moves, so a signal during a long copy still removes the partial
    // file.
    watchSignals(name);
    const bool copied = copyAll(fd, copy, limit);
    const bool closed = close(copy) == 0;
    // copyAll reports its own failures; only a failed close is reported here.
    if (copied && !closed)
        reportCopyFailure(errno);
    if (!copied || !closed)
        remove();
    return copied && closed;
}

bool standardInputCopy::copyAll(int from, int to, std::uint64_t limit)
{
    std::uint64_t total = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = readSome(from, buffer, sizeof buffer);
        if (got < 0) {
            wxLogError("Standard input cannot be read: %s.", wxSysErrorMsgStr(errno));
            return false;
        }
        if (got == 0)
            return true;
        total += std::uint64_t(got);
        // The block that crosses the limit is not written: with the default limit, exactly 1 GiB
        // is accepted and one byte more fails.
        if (total > limit) {
            wxLogError("Standard input holds more than %llu bytes, more than any picture this program takes.",
                       (unsigned long long)limit);
            return false;
        }
        if (!writeAll(to, buffer, std::size_t(got))) {
            reportCopyFailure(errno);
            return false;
        }
    }
}

void standardInputCopy::reportCopyFailure(int error) const
{
    wxLogError("Standard input cannot be copied to '%s': %s.", readableName(path()), wxSysErrorMsgStr(error));
}

wxString standardInputCopy::path() const
{
    return argumentText(name.c_str());
}
