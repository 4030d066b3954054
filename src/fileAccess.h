// Reading small files the user hands us, and writing output files all or
// nothing: the two places where the program touches files by name.
#pragma once

#include "core/byteSink.h"

#include <wx/file.h>
#include <wx/string.h>

#include <cstddef>
#include <string>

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
readStatus readSmallFile(const wxString& path, std::string& bytes, std::size_t limit = smallFileLimit,
                         int* error = nullptr);

// A sentence naming the file and saying what is wrong with it.
wxString describeReadFailure(readStatus status, int error, const wxString& path,
                             std::size_t limit = smallFileLimit);

// readSmallFile, with a failure reported once through the log.
bool readWholeFile(const wxString& path, std::string& bytes, std::size_t limit = smallFileLimit);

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
