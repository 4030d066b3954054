#include "fileAccess.h"

#include <wx/ffile.h>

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

atomicFileSink::atomicFileSink(const wxString& path)
{
    file.Open(path);
}

bool atomicFileSink::write(const char* data, std::size_t size)
{
    return file.IsOpened() && file.Write(data, size);
}

bool atomicFileSink::commit()
{
    return file.IsOpened() && file.Commit();
}
