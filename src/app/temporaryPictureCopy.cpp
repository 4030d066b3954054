// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/temporaryPictureCopy.h"

#include "platform/descriptorIo.h"
#include "platform/textBytes.h"

#include <wx/intl.h>
#include <wx/log.h> // wxSysErrorMsgStr

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// TMPDIR counts only when set and not empty; an empty value would otherwise put the copy in
// "/tessarine-picture-XXXXXX", in the root.
std::string temporaryFolder()
{
    const char* chosen = std::getenv("TMPDIR");
    return chosen && *chosen ? chosen : "/tmp";
}

// A read that waits for more when the descriptor was left non-blocking.
ssize_t readSome(int fd, char* into, std::size_t size)
{
    // Returns 0 at end of input and -1 with errno set on a real error; EINTR just retries the
    // read.
    for (;;) {
        const ssize_t got = read(fd, into, size);
        if (got >= 0)
            return got;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        // Waits with no timeout until the descriptor is readable or reports a condition; poll's
        // own result is unchecked, since the next read reports any error.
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
    // An empty name marks that no file exists, so calling remove twice, or before any copy, does
    // nothing.
    if (name.empty())
        return;
    // Unlinked before the guard goes, so a signal arriving in between still finds the name
    // registered.
    unlink(name.c_str());
    guard.reset();
    name.clear();
}

int temporaryPictureCopy::create()
{
    // A second copy through the same object drops the first file before making a new one.
    remove();
    const std::string folder = temporaryFolder();
    std::string chosen = folder + "/tessarine-picture-XXXXXX";
    // The template's part after the folder is 25 bytes, so any folder longer than 4070 bytes is
    // refused here, before any file exists that the guard could not register.
    if (chosen.size() > temporaryNameGuard::longestName) {
        fail(copyFailure::reason::folderNameTooLong, 0, folder);
        return -1;
    }
    // mkostemp fills in the six X's and creates the file exclusively, with mode 0600; O_CLOEXEC
    // keeps the descriptor from programs started later.
    const int copy = mkostemp(chosen.data(), O_CLOEXEC);
    if (copy < 0) {
        fail(copyFailure::reason::cannotCreate, errno, folder);
        return -1;
    }
    name = chosen;
    guard = std::make_unique<temporaryNameGuard>(name);
    return copy;
}

bool temporaryPictureCopy::finish(int fd, bool written)
{
    // A failed close is recorded as a write failure only when the writing itself succeeded, so an
    // earlier reason is not overwritten.
    const bool closed = close(fd) == 0;
    if (written && !closed)
        noteWriteFailure(errno);
    // Any failure removes the file, so a false result leaves nothing on disk.
    if (!written || !closed)
        remove();
    return written && closed;
}

bool temporaryPictureCopy::copyFrom(int fd, std::uint64_t limit)
{
    const int copy = create();
    // finish runs only when create gave a descriptor, and it closes that descriptor whatever
    // copyAll returned.
    return copy >= 0 && finish(copy, copyAll(fd, copy, limit));
}

bool temporaryPictureCopy::keep(std::string_view bytes)
{
    const int copy = create();
    if (copy < 0)
        return false;
    const bool written = writeAll(copy, bytes.data(), bytes.size());
    if (!written)
        noteWriteFailure(errno);
    return finish(copy, written);
}

bool temporaryPictureCopy::copyAll(int fromFd, int to, std::uint64_t limit)
{
    std::uint64_t total = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = readSome(fromFd, buffer, sizeof buffer);
        if (got < 0)
            return fail(copyFailure::reason::cannotRead, errno);
        if (got == 0)
            return true;
        total += std::uint64_t(got);
        // The check comes before the chunk is written: with the 1 GiB default, an input of exactly
        // 1 GiB is copied, and one byte more fails without writing that last chunk.
        if (total > limit) {
            fail(copyFailure::reason::tooLarge);
            // Set after fail(), because fail() replaces the whole record with a limit of 0.
            failed.limit = limit;
            return false;
        }
        if (!writeAll(to, buffer, std::size_t(got))) {
            noteWriteFailure(errno);
            return false;
        }
    }
}

bool temporaryPictureCopy::fail(copyFailure::reason why, int error, std::string where)
{
    // Returns false so that callers can end with "return fail(...)".
    failed = copyFailure{why, error, 0, std::move(where)};
    return false;
}

// Noted while the copy still has its name, which the message shows.
void temporaryPictureCopy::noteWriteFailure(int error)
{
    fail(copyFailure::reason::cannotWrite, error, name);
}

wxString temporaryPictureCopy::describeFailure() const
{
    // Empty for cannotRead and tooLarge, whose messages do not use it.
    const wxString where = readableName(argumentText(failed.where.c_str()));
    switch (failed.why) {
    case copyFailure::reason::folderNameTooLong:
        return wxString::Format(_("No temporary file can be made for %s: the folder name '%s' is too long."), from,
                                where);
    case copyFailure::reason::cannotCreate:
        return wxString::Format(_("No temporary file can be made for %s in '%s': %s."), from, where,
                                wxSysErrorMsgStr(failed.error));
    case copyFailure::reason::cannotRead:
        return wxString::Format(_("%s cannot be read: %s."), sentenceStart(), wxSysErrorMsgStr(failed.error));
    case copyFailure::reason::tooLarge:
        return wxString::Format(_("%s holds more than %llu bytes, more than any picture this program takes."),
                                sentenceStart(), (unsigned long long)failed.limit);
    case copyFailure::reason::cannotWrite:
        return wxString::Format(_("%s cannot be copied to '%s': %s."), sentenceStart(), where,
                                wxSysErrorMsgStr(failed.error));
    }
    // Reached only for a value outside the listed reasons.
    return wxString();
}

wxString temporaryPictureCopy::sentenceStart() const
{
    // "standard input" becomes "Standard input" for messages that start with it; an empty source
    // stays empty.
    return from.empty() ? from : from.Left(1).Upper() + from.Mid(1);
}

wxString temporaryPictureCopy::path() const
{
    // Empty before a successful copy and after the file is removed.
    return argumentText(name.c_str());
}
