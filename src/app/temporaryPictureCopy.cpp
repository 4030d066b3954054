#include "app/temporaryPictureCopy.h"

#include "platform/descriptorIo.h"
#include "platform/textBytes.h"

#include <wx/log.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

std::string temporaryFolder()
{
    const char* chosen = std::getenv("TMPDIR");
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
        poll(&watch, 1, -1);
    }
}

} // namespace

temporaryPictureCopy::~temporaryPictureCopy()
{
    remove();
}

void temporaryPictureCopy::remove()
{
    if (name.empty())
        return;
    unlink(name.c_str());
    guard.reset();
    name.clear();
}

int temporaryPictureCopy::create()
{
    remove();
    const std::string folder = temporaryFolder();
    std::string chosen = folder + "/tessarine-picture-XXXXXX";
    if (chosen.size() > temporaryNameGuard::longestName) {
        wxLogError("No temporary file can be made for %s: the folder name '%s' is too long.", from,
                   readableName(argumentText(folder.c_str())));
        return -1;
    }
    const int copy = mkostemp(chosen.data(), O_CLOEXEC);
    if (copy < 0) {
        wxLogError("No temporary file can be made for %s in '%s': %s.", from,
                   readableName(argumentText(folder.c_str())), wxSysErrorMsgStr(errno));
        return -1;
    }
    name = chosen;
    guard = std::make_unique<temporaryNameGuard>(name);
    return copy;
}

bool temporaryPictureCopy::finish(int fd, bool written)
{
    const bool closed = close(fd) == 0;
    if (written && !closed)
        reportCopyFailure(errno);
    if (!written || !closed)
        remove();
    return written && closed;
}

bool temporaryPictureCopy::copyFrom(int fd, std::uint64_t limit)
{
    const int copy = create();
    return copy >= 0 && finish(copy, copyAll(fd, copy, limit));
}

bool temporaryPictureCopy::keep(std::string_view bytes)
{
    const int copy = create();
    if (copy < 0)
        return false;
    const bool written = writeAll(copy, bytes.data(), bytes.size());
    if (!written)
        reportCopyFailure(errno);
    return finish(copy, written);
}

bool temporaryPictureCopy::copyAll(int fromFd, int to, std::uint64_t limit)
{
    std::uint64_t total = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = readSome(fromFd, buffer, sizeof buffer);
        if (got < 0) {
            wxLogError("%s cannot be read: %s.", sentenceStart(), wxSysErrorMsgStr(errno));
            return false;
        }
        if (got == 0)
            return true;
        total += std::uint64_t(got);
        if (total > limit) {
            wxLogError("%s holds more than %llu bytes, more than any picture this program takes.", sentenceStart(),
                       (unsigned long long)limit);
            return false;
        }
        if (!writeAll(to, buffer, std::size_t(got))) {
            reportCopyFailure(errno);
            return false;
        }
    }
}

void temporaryPictureCopy::reportCopyFailure(int error) const
{
    wxLogError("%s cannot be copied to '%s': %s.", sentenceStart(), readableName(path()), wxSysErrorMsgStr(error));
}

wxString temporaryPictureCopy::sentenceStart() const
{
    return from.empty() ? from : from.Left(1).Upper() + from.Mid(1);
}

wxString temporaryPictureCopy::path() const
{
    return argumentText(name.c_str());
}
