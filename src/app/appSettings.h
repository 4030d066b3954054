// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file "config.ini": each key with its default in one place, and
// loading and saving that never lose what the user keeps in the file.
#pragma once

#include "app/atomicFileSink.h"
#include "app/fileAccess.h"
#include "core/size/pixelLimit.h"
#include "core/text/iniText.h"

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

extern const char* const settingsFileName; // "config.ini", in the working folder

// What loading or saving the settings file found wrong, for a front end to
// word with describeSettingsNotice and log: an error (the file, or a line of
// it, could not be used; a save was refused) or a warning (a line or value
// that is ignored).
struct settingsNotice {
    enum class kind {
        notRegularFile,
        ownedByOther, // the file, or a link on the way to it, is user `owner`'s
        inOpenFolder, // its folder (`detail`) may be changed by any user
        tooLarge,
        unreadable, // `error`
        nulByte,    // at `line`
        lineTooLong,
        equalsExpected,
        unclosedGroup,
        textAfterGroup,
        controlCharacter,    // in `key`, at `line`; `detail` names it
        badMaxPixels,        // at `line`; `detail` is the value
        notReadInFullAtSave, // the save was refused
        tooLongToStore,      // the save was refused: `key` would make too long a line
        writeFailed,         // the save failed: `output` says why
        writtenInPlace,      // saved, over the old file: `detail` says so, for a verbose note
    };
    kind what = kind::unreadable;
    std::size_t line = 0;
    int error = 0;
    const char* key = nullptr;
    unsigned owner = 0;
    wxString detail;
    writeFailure output;

    [[nodiscard]] bool isError() const;
};

// The message for `notice` about the file at `path`.
[[nodiscard]] wxString describeSettingsNotice(const settingsNotice& notice, const wxString& path);

// The settings, owned by whoever reads them. The file is kept line by line as
// raw bytes: a save rewrites the two gradient lines (or adds them) and writes
// every other byte back as it was read. Values that are not UTF-8 are read as
// Latin-1. Keys are found as the toolkit's INI store found them (see
// iniText.h): in the root group, in any ASCII case, the last line counting.
class appSettings {
public:
    // An empty store: every key at its default, and a save writes a new file.
    appSettings() = default;

    // Reads the file at `path` (once: later reads are answered from memory).
    // A missing file is a first run and gives no notice. A file someone else
    // may have planted (it, or a link on the way to it, belongs to another
    // user than this one or root, or lies in a folder any user may change
    // that is not sticky) is neither read nor ever written: one error, and
    // every key keeps its default. Otherwise notices() holds:
    // - one error when it cannot be used at all (not a regular file, larger
    //   than 1 MiB, unreadable): every key keeps its default;
    // - one error, with the line, when a line cannot be read (a NUL byte,
    //   longer than iniText::maxLineBytes): the other lines are used;
    // in both cases save() then leaves the file as it is;
    // - a warning per line that means nothing (no "=", an unclosed group
    //   header), which is kept and written back unchanged, and per value that
    //   is not used (a ramp with a control character, a MaxPixels that is no
    //   number).
    void load(const wxString& path);
    // What the last load found, in the order of the file.
    const std::vector<settingsNotice>& notices() const { return found; }

    // Whether the file was read completely at load (or was missing).
    bool readInFull() const { return complete; }

    // "LightGradient" and "DarkGradient", exactly as stored ("$" is a ramp
    // character, no variable); the built-in ramp when absent or empty, or
    // when it holds a control character (reported at load).
    wxString lightGradient() const;
    wxString darkGradient() const;

    // Stores both gradients for the next save, empty ones included. A value
    // equal to the one read keeps its line byte for byte.
    void setGradients(const wxString& light, const wxString& dark);

    // "TextEditor" and "WebBrowser" with environment variables expanded;
    // nothing when the key is absent, an empty text when its value is.
    std::optional<wxString> textEditor() const;
    std::optional<wxString> webBrowser() const;

    // Whether conversions ask for the output path: "ShowSaveDialog" (with
    // variables expanded) is exactly "True".
    bool showSaveDialog() const;

    // "MaxPixels": its leading whole number, read like the dialog's number
    // fields (blanks before it and text after it ignored, at most 2147483647).
    // A value without a number above 0 is reported at load and leaves
    // defaultMaxPixels.
    std::uint64_t maxPixels() const { return pixelLimit; }

    // Reads the file at `path` again as it is now, changes only its two
    // gradient lines to those given to setGradients, and writes it through
    // atomicFileSink (a temporary file renamed over it, a symbolic link
    // treated as that sink treats one), so that edits made to the file by
    // someone else meanwhile survive. Refused, with `notice` saying why (the
    // file is left unchanged), when the file now cannot be read in full or a
    // gradient would make a line the next start could not read; failed, with
    // `notice` saying why, when the file could not be written (the old file
    // stays whole). A missing file is written anew. A save that had to write
    // over the old file succeeds with a writtenInPlace notice. A file refused
    // at load as someone else's is not written, with no second notice; one
    // that became someone else's since is refused with its notice.
    [[nodiscard]] bool save(const wxString& path, std::optional<settingsNotice>& notice) const;

private:
    wxString gradient(const char* key, const char* fallback) const;
    std::optional<wxString> expanded(const char* key) const;
    void noteLineProblems();
    void readPixelLimit();
    void refuseControlCharacters(const char* key);

    iniText lines;
    bool complete = true;
    bool foreign = false;                                         // refused at load as someone else's
    const char* unstorable = nullptr;                             // a key whose new line would be too long
    std::optional<std::pair<wxString, wxString>> gradientsToSave; // light, dark
    std::vector<const char*> refusedRamps;                        // keys whose ramps hold control characters
    std::uint64_t pixelLimit = defaultMaxPixels;
    std::vector<settingsNotice> found;
};
