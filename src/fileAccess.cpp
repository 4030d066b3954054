#include "fileAccess.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

bool readWholeFile(const wxString& path, std::string& bytes)
{
    wxFFile file(path, "rb");
    if (!file.IsOpened())
        return false;
    bytes.clear();
    char chunk[1 << 16];
    while (!file.Eof()) {
        const size_t got = file.Read(chunk, sizeof chunk);
        if (file.Error())
            return false;
        bytes.append(chunk, got);
        if (got == 0)
            break;
    }
    return true;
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
