// The settings file "config.ini": each key with its default in one place, and
// loading and saving that never lose what the user keeps in the file.
#pragma once

#include "core/text/iniText.h"
#include "loader/pixelLoader.h"

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

extern const char* const settingsFileName; // "config.ini", in the working folder

// Pictures above this many pixels are refused unless "MaxPixels" says
// otherwise: 16384 x 16384.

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
    // A missing file is a first run and is not reported. Otherwise the log
    // gets, naming the file:
    // - one error when it cannot be used at all (not a regular file, larger
    //   than 1 MiB, unreadable): every key keeps its default;
    // - one error, with the line, when a line cannot be read (a NUL byte,
    //   longer than iniText::maxLineBytes): the other lines are used;
    // in both cases save() then leaves the file as it is;
    // - a warning per line that means nothing (no "=", an unclosed group
    //   header), which is kept and written back unchanged.
    void load(const wxString& path);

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
    // someone else meanwhile survive: a failure (reported) leaves the old
    // file whole. Refused, with a message that the file was left unchanged,
    // when the file now cannot be read in full or a gradient would make a
    // line the next start could not read. A missing file is written anew.
    [[nodiscard]] bool save(const wxString& path) const;

private:
    wxString gradient(const char* key, const char* fallback) const;
    std::optional<wxString> expanded(const char* key) const;
    void reportLineProblems(const wxString& path) const;
    void readPixelLimit(const wxString& path);
    void refuseControlCharacters(const wxString& path, const char* key);

    iniText lines;
    bool complete = true;
    const char* unstorable = nullptr; // a key whose new line would be too long
    std::optional<std::pair<wxString, wxString>> gradientsToSave; // light, dark
    std::vector<const char*> refusedRamps; // keys whose ramps hold control characters
    std::uint64_t pixelLimit = defaultMaxPixels;
};
