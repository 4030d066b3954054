// SPDX-License-Identifier: GPL-3.0-or-later
// Reading small files the user hands us, and telling whether two names are
// one file.

#include "app/fileAccess.h"

#include "app/pathsOnDisk.h"
#include "platform/descriptorIo.h"
#include "platform/textBytes.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <strings.h>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace {


readStatus kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return readStatus::ok;
    if (S_ISDIR(mode))
        return readStatus::folder;
    if (S_ISFIFO(mode))
        return readStatus::pipe;
    if (S_ISSOCK(mode))
        return readStatus::socket;
    return readStatus::device;
}

// open() turns a socket, or a device without a driver, into "No such device
// or address"; what the file is says more.
readStatus openFailure(const std::string& name, int& error)
{
    struct stat info;
    if (error == ENXIO && stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = 0;
        return kindOf(info.st_mode);
    }
    return error == ENOENT ? readStatus::missing : readStatus::cannotOpen;
}

// Asks for one byte more than the limit, so that a file that grows while it
// is read, or one that gives no size (like those in /proc), is caught too.
readStatus readUpTo(int descriptor, std::size_t limit, std::size_t expected, std::string& bytes, int& error)
{
    constexpr std::size_t chunk = 1 << 16;
    const std::size_t wanted = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    bytes.reserve(std::min(expected, limit) + 1);
    while (bytes.size() < wanted) {
        const std::size_t before = bytes.size();
        bytes.resize(before + std::min(chunk, wanted - before));
        const ssize_t got = read(descriptor, &bytes[before], bytes.size() - before);
        bytes.resize(before + std::size_t(std::max<ssize_t>(got, 0)));
        if (got == 0)
            return readStatus::ok;
        if (got < 0 && errno != EINTR) {
            error = errno;
            bytes.clear();
            return readStatus::cannotRead;
        }
    }
    bytes.clear();
    return readStatus::tooLarge;
}

wxString sizeText(std::size_t bytes)
{
    const unsigned long long count = bytes;
    if (count >= (1u << 20) && count % (1u << 20) == 0)
        return wxString::Format(_("%llu MiB"), count >> 20);
    if (count >= 1024 && count % 1024 == 0)
        return wxString::Format(_("%llu KiB"), count >> 10);
    return wxString::Format(wxPLURAL("%llu byte", "%llu bytes", count), count);
}

} // namespace

// ----------------------------------------------------------------------------
// small files
// ----------------------------------------------------------------------------

namespace {

// The regular file at `path` opened for reading, in `descriptor`; the
// reason when it cannot be, or is no regular file.
readStatus openRegularFile(const wxString& path, ownedDescriptor& descriptor, struct stat& info, int& reason)
{
    const std::string name = systemName(path);
    if (name.empty() && !path.empty()) {
        reason = EILSEQ;
        return readStatus::cannotOpen;
    }
    // Non-blocking, so that a pipe opens at once instead of waiting for a
    // writer; without a terminal taking us over if the file is one.
    *descriptor.address() = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor.get() < 0) {
        reason = errno;
        return openFailure(name, reason);
    }
    if (fstat(descriptor.get(), &info) != 0) {
        reason = errno;
        return readStatus::cannotRead;
    }
    return kindOf(info.st_mode);
}

} // namespace

readStatus readSmallFile(const wxString& path, std::string& bytes, std::size_t limit, int* error)
{
    int unused = 0;
    int& reason = error ? *error : unused;
    reason = 0;
    bytes.clear();
    ownedDescriptor descriptor;
    struct stat info;
    if (const readStatus opened = openRegularFile(path, descriptor, info, reason); opened != readStatus::ok)
        return opened;
    if (std::uintmax_t(info.st_size) > limit)
        return readStatus::tooLarge;
    return readUpTo(descriptor.get(), limit, std::size_t(info.st_size), bytes, reason);
}

readStatus readFileStart(const wxString& path, std::string& bytes, std::size_t count, int* error)
{
    int unused = 0;
    int& reason = error ? *error : unused;
    reason = 0;
    bytes.clear();
    ownedDescriptor descriptor;
    struct stat info;
    if (const readStatus opened = openRegularFile(path, descriptor, info, reason); opened != readStatus::ok)
        return opened;
    bytes.resize(count);
    const std::uint64_t got = readUpToAt(descriptor.get(), bytes.data(), count, 0);
    bytes.resize(std::size_t(got));
    return readStatus::ok;
}

wxString describeReadFailure(readStatus status, int error, const wxString& file, std::size_t limit)
{
    const wxString path = readableName(file);
    switch (status) {
    case readStatus::ok:
        break;
    case readStatus::missing:
    case readStatus::cannotOpen:
    case readStatus::cannotRead:
        return wxString::Format(_("Can't read '%s': %s."), path, wxSysErrorMsgStr(error));
    case readStatus::folder:
        return wxString::Format(_("'%s' is a folder, not a file."), path);
    case readStatus::device:
        return wxString::Format(_("'%s' is a device, not a regular file; only regular files are read."), path);
    case readStatus::pipe:
        return wxString::Format(_("'%s' is a pipe (FIFO), not a regular file; only regular files are read."), path);
    case readStatus::socket:
        return wxString::Format(_("'%s' is a socket, not a regular file; only regular files are read."), path);
    case readStatus::tooLarge:
        return wxString::Format(_("'%s' is too large to read: the limit is %s."), path, sizeText(limit));
    }
    return wxString();
}

std::optional<wxString> readSmallFileOrExplain(const wxString& path, std::string& bytes, std::size_t limit)
{
    int error = 0;
    const readStatus status = readSmallFile(path, bytes, limit, &error);
    if (status == readStatus::ok)
        return std::nullopt;
    return describeReadFailure(status, error, path, limit);
}

namespace {

// The absolute form of a name that leads to nothing yet: its folder as the
// system resolves it (links and "..", the working folder), and its last part.
std::string absoluteMissing(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    char resolved[PATH_MAX];
    if (!realpath(folderOf(name).c_str(), resolved))
        return name;
    const std::string base(resolved);
    return base == "/" ? "/" + last : base + "/" + last;
}

} // namespace

fileIdentity identityOf(const wxString& name)
{
    fileIdentity identity;
    const std::string path = fileNameBytes(name);
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        identity.entry = walkLinks(path).path;
        struct stat folder;
        if (stat(folderOf(identity.entry).c_str(), &folder) == 0) {
            identity.folderDevice = folder.st_dev;
            identity.folderInode = folder.st_ino;
        }
        return identity;
    }
    // A dangling link creates its target when written to; wherever the
    // chain stops, its last name is the one writing would reach.
    identity.path = absoluteMissing(walkLinks(path).path);
    return identity;
}

fileIdentity identityOfDescriptor(int fd)
{
    fileIdentity identity;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
    }
    return identity; // else no path: the same as nothing
}

namespace {

std::string lastPartOf(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Two entries of one folder whose names differ only in the case of ASCII
// letters.
bool differOnlyInCase(const fileIdentity& a, const fileIdentity& b)
{
    const std::string first = lastPartOf(a.entry), second = lastPartOf(b.entry);
    return a.folderInode != 0 && a.folderDevice == b.folderDevice && a.folderInode == b.folderInode &&
           first != second && first.size() == second.size() && strcasecmp(first.c_str(), second.c_str()) == 0;
}

} // namespace

bool folderIgnoresCase(const std::string& folder)
{
    std::string probe = folder + "/.tessarine-case-probe-XXXXXX";
    const int made = mkostemp(probe.data(), O_CLOEXEC);
    if (made < 0)
        return false; // nothing can be written there anyway
    close(made);
    std::string otherCase = probe;
    for (std::size_t i = folder.size(); i < otherCase.size(); ++i)
        otherCase[i] = char(std::islower((unsigned char)otherCase[i]) ? std::toupper((unsigned char)otherCase[i])
                                                                      : std::tolower((unsigned char)otherCase[i]));
    struct stat info;
    const bool folded = lstat(otherCase.c_str(), &info) == 0;
    unlink(probe.c_str());
    return folded;
}

bool isSameFile(const fileIdentity& a, const fileIdentity& b)
{
    if (a.exists != b.exists)
        return false;
    if (!a.exists)
        return !a.path.empty() && a.path == b.path;
    if (a.device == b.device && a.inode == b.inode)
        return true;
    return differOnlyInCase(a, b) && folderIgnoresCase(folderOf(a.entry));
}
