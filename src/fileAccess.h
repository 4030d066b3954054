// Reading whole files and writing output files all or nothing.
#pragma once

#include "core/byteSink.h"

#include <wx/file.h>
#include <wx/string.h>

#include <string>

// Reads the file's raw bytes; false (reported through the log) on failure.
bool readWholeFile(const wxString& path, std::string& bytes);

// Writes into a new temporary file beside the target; commit() renames it over
// the target. Until then, and after any failure, the target is untouched and
// the temporary file is removed. A symbolic link at the target is replaced,
// never followed. The first failure is reported once through the log, naming
// the target.
class atomicFileSink : public byteSink {
public:
    explicit atomicFileSink(const wxString& path);
    ~atomicFileSink() override;
    atomicFileSink(const atomicFileSink&) = delete;
    atomicFileSink& operator=(const atomicFileSink&) = delete;
    bool isOpen() const { return file.IsOpened(); }
    bool write(const char* data, std::size_t size) override;
    bool commit();

private:
    void fail(int error);

    wxString target;
    wxString temporary; // empty once committed or removed
    wxFile file;
};
