#include "fileAccess.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/strconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ----------------------------------------------------------------------------
// names
// ----------------------------------------------------------------------------

// The bytes the system knows the file by; empty when the name cannot be
// encoded for the system.
std::string systemName(const wxString& path)
{
    const wxScopedCharBuffer name = path.fn_str();
    return name.data() ? std::string(name.data(), name.length()) : std::string();
}

// ----------------------------------------------------------------------------
// reading
// ----------------------------------------------------------------------------

class descriptorCloser {
public:
    explicit descriptorCloser(int opened) : descriptor(opened) {}
    ~descriptorCloser() { close(descriptor); }
    descriptorCloser(const descriptorCloser&) = delete;
    descriptorCloser& operator=(const descriptorCloser&) = delete;

private:
    int descriptor;
};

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

readStatus readSmallFile(const wxString& path, std::string& bytes, std::size_t limit, int* error)
{
    int unused = 0;
    int& reason = error ? *error : unused;
    reason = 0;
    bytes.clear();
    const std::string name = systemName(path);
    if (name.empty() && !path.empty()) {
        reason = EILSEQ;
        return readStatus::cannotOpen;
    }
    // Non-blocking, so that a pipe opens at once instead of waiting for a
    // writer; without a terminal taking us over if the file is one.
    const int descriptor = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        reason = errno;
        return openFailure(name, reason);
    }
    const descriptorCloser closer(descriptor);
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        reason = errno;
        return readStatus::cannotRead;
    }
    const readStatus kind = kindOf(info.st_mode);
    if (kind != readStatus::ok)
        return kind;
    if (std::uintmax_t(info.st_size) > limit)
        return readStatus::tooLarge;
    return readUpTo(descriptor, limit, std::size_t(info.st_size), bytes, reason);
}

wxString describeReadFailure(readStatus status, int error, const wxString& path, std::size_t limit)
{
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

bool readWholeFile(const wxString& path, std::string& bytes, std::size_t limit)
{
    int error = 0;
    const readStatus status = readSmallFile(path, bytes, limit, &error);
    if (status == readStatus::ok)
        return true;
    wxLogError("%s", describeReadFailure(status, error, path, limit));
    return false;
}

atomicFileSink::atomicFileSink(const wxString& path) : target(path)
{
    int error = 0;
    {
        // The toolkit's own message would not name the file the user asked for.
        wxLogNull quiet;
        temporary = wxFileName::CreateTempFileName(path, &file);
        error = errno;
    }
    if (temporary.empty() || !file.IsOpened()) {
        fail(error);
        return;
    }
    // mkstemp makes the file private; give it the mode a newly created file gets.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(file.fd(), 0666 & ~mask) != 0)
        fail(errno);
}

atomicFileSink::~atomicFileSink()
{
    if (file.IsOpened())
        file.Close();
    if (!temporary.empty())
        unlink(temporary.fn_str());
}

void atomicFileSink::fail(int error)
{
    wxLogError(_("Can't write the file '%s' (%s); nothing was changed there."), target, wxSysErrorMsgStr(error));
    if (file.IsOpened())
        file.Close();
    if (!temporary.empty())
        unlink(temporary.fn_str());
    temporary.clear();
}

bool atomicFileSink::write(const char* data, std::size_t size)
{
    if (!file.IsOpened())
        return false;
    // Written directly: a short write (a disk filling up) is retried, so that
    // the failure comes with its real reason instead of passing unnoticed.
    while (size > 0) {
        const ssize_t done = ::write(file.fd(), data, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            return false;
        }
        data += done;
        size -= std::size_t(done);
    }
    return true;
}

bool atomicFileSink::commit()
{
    if (!file.IsOpened())
        return false;
    const int descriptor = file.Detach();
    if (close(descriptor) != 0) {
        fail(errno);
        return false;
    }
    // rename() replaces the target in one step, a symbolic link included, and
    // refuses a folder.
    if (rename(temporary.fn_str(), target.fn_str()) != 0) {
        fail(errno);
        return false;
    }
    temporary.clear();
    return true;
}
