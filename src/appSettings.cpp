#include "appSettings.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

const char* const settingsFileName = "config.ini";
const gradientSetting lightGradientSetting = {"LightGradient", "*+~-. "};
const gradientSetting darkGradientSetting = {"DarkGradient", "#RP&$"};
const char* const textEditorKey = "TextEditor";
const char* const webBrowserKey = "WebBrowser";

wxFileConfig* loadSettings(const wxString& path)
{
    // A first run has no settings file yet; that is not worth a message.
    if (wxFileName::Exists(path)) {
        wxFileInputStream in(path);
        if (in.IsOk())
            return new wxFileConfig(in, wxConvUTF8);
    }
    wxMemoryInputStream nothing(nullptr, 0);
    return new wxFileConfig(nothing, wxConvUTF8);
}

bool saveSettings(wxFileConfig& store, const wxString& path)
{
    wxTempFileOutputStream out(path);
    if (!out.IsOk())
        return false;
    if (!store.Save(out, wxConvUTF8) || !out.IsOk()) {
        out.Discard();
        return false;
    }
    if (!out.Commit()) {
        wxLogError("The settings could not be saved to '%s'.", path);
        return false;
    }
    return true;
}

wxString readGradient(wxConfigBase& store, const gradientSetting& setting)
{
    // "$" is an ordinary ramp character: "#$HOME" must come back as written.
    const bool expanding = store.IsExpandingEnvVars();
    store.SetExpandEnvVars(false);
    wxString text;
    if (!store.Read(setting.key, &text) || text.empty())
        text = setting.fallback;
    store.SetExpandEnvVars(expanding);
    return text;
}

std::optional<wxString> readViewerCommand(wxConfigBase& store, const char* key)
{
    wxString command;
    if (!store.Read(key, &command))
        return std::nullopt;
    return command;
}

bool saveDialogWanted(wxConfigBase& store)
{
    return store.Read("ShowSaveDialog", wxString()) == "True";
}
