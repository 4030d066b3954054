// The settings file "config.ini": each key with its default in one place, and
// loading and saving that never lose the previous file.
#pragma once

#include <wx/fileconf.h>
#include <wx/string.h>

#include <optional>

extern const char* const settingsFileName; // "config.ini", in the working folder

struct gradientSetting {
    const char* key;
    const char* fallback; // used when the key is absent or empty
};
extern const gradientSetting lightGradientSetting; // "LightGradient", "*+~-. "
extern const gradientSetting darkGradientSetting;  // "DarkGradient", "#RP&$"

extern const char* const textEditorKey;  // "TextEditor"
extern const char* const webBrowserKey;  // "WebBrowser"

// Loads the store from `path`. A missing file gives an empty store silently; a
// file that exists but cannot be read is reported through the log.
wxFileConfig* loadSettings(const wxString& path);

// Saves the whole store to `path` through a temporary file renamed over it, so
// a failed save (logged) leaves the previous file as it was.
bool saveSettings(wxFileConfig& store, const wxString& path);

// A gradient as stored, read byte for byte (no environment-variable
// expansion); the setting's fallback when absent or empty.
wxString readGradient(wxConfigBase& store, const gradientSetting& setting);

// A viewer command; nothing when the key is absent.
std::optional<wxString> readViewerCommand(wxConfigBase& store, const char* key);

// Whether conversions ask for the output path ("ShowSaveDialog" is "True").
bool saveDialogWanted(wxConfigBase& store);
