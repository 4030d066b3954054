// A picture piped into the program. The picture loader opens pictures by
// name in its own process, so standard input is first copied to a private
// temporary file, which is removed again when the copy is dropped, and also
// when the program is stopped by a signal while the copy exists.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>

class standardInputCopy {
public:
    // Far beyond any picture the loader would take.
    static constexpr std::uint64_t defaultLimit = std::uint64_t(1) << 30;

    standardInputCopy() = default;
    ~standardInputCopy();
    standardInputCopy(const standardInputCopy&) = delete;
    standardInputCopy& operator=(const standardInputCopy&) = delete;

    // Copies everything `fd` gives, up to `limit` bytes, to a new file of
    // mode 0600 in $TMPDIR, else /tmp. A failure is reported through the log
    // and leaves no file behind.
    bool copyFrom(int fd, std::uint64_t limit = defaultLimit);

    // The copy's name, empty before a successful copy.
    wxString path() const;

private:
    void remove();
    bool copyAll(int from, int to, std::uint64_t limit);
    void reportCopyFailure(int error) const;

    std::string name;
};
