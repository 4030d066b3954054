// SPDX-License-Identifier: GPL-3.0-or-later
// A picture that has no file of its own: piped into the program, or pasted.
// The picture loader opens pictures by name in its own process, so the bytes
// are first copied to a private temporary file, which is removed again when
// the copy is dropped, and also when the program is stopped by a signal while
// the copy exists.
#pragma once

#include "app/temporaryNames.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <string_view>

// Why a copy was not made.
struct copyFailure {
    enum class reason { folderNameTooLong, cannotCreate, cannotRead, tooLarge, cannotWrite };
    reason why = reason::cannotCreate;
    int error = 0;           // errno, for cannotCreate, cannotRead and cannotWrite
    std::uint64_t limit = 0; // for tooLarge
    std::string where;       // the folder (folderNameTooLong, cannotCreate) or the copy (cannotWrite)
};

class temporaryPictureCopy {
public:
    // Far beyond any picture the loader would take.
    static constexpr std::uint64_t defaultLimit = std::uint64_t(1) << 30;

    // `source` names where the bytes come from in messages ("standard input").
    explicit temporaryPictureCopy(wxString source = "standard input") : from(std::move(source)) {}
    ~temporaryPictureCopy();
    temporaryPictureCopy(const temporaryPictureCopy&) = delete;
    temporaryPictureCopy& operator=(const temporaryPictureCopy&) = delete;

    // Copies everything `fd` gives, up to `limit` bytes, to a new file of
    // mode 0600 in $TMPDIR, else /tmp. A failure leaves no file behind;
    // failure() says what it was.
    [[nodiscard]] bool copyFrom(int fd, std::uint64_t limit = defaultLimit);

    // The same for bytes already in memory.
    [[nodiscard]] bool keep(std::string_view bytes);

    // The copy's name, empty before a successful copy.
    wxString path() const;

    // The last failure, and the message a front end shows for it.
    const copyFailure& failure() const { return failed; }
    [[nodiscard]] wxString describeFailure() const;

private:
    // The new, empty file's descriptor, or -1 (in `failed`).
    int create();
    // Closes the file and keeps it only when it was written whole.
    [[nodiscard]] bool finish(int fd, bool written);
    void remove();
    [[nodiscard]] bool copyAll(int fromFd, int to, std::uint64_t limit);
    void noteWriteFailure(int error);
    bool fail(copyFailure::reason why, int error = 0, std::string where = {});
    wxString sentenceStart() const;

    wxString from;
    copyFailure failed;
    std::string name;
    std::unique_ptr<temporaryNameGuard> guard; // removes the copy if a signal stops the program
};
