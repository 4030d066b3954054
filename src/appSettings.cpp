#include "appSettings.h"

#include "fileAccess.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <string>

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
        if (in.IsOk()) {
            wxFileConfig* store;
            {
                // A line with an empty key ("=x") trips a toolkit assertion,
                // which would open a box; the store keeps the line as it is.
                const wxAssertHandler_t previous = wxSetAssertHandler(nullptr);
                store = new wxFileConfig(in, wxConvUTF8);
                wxSetAssertHandler(previous);
            }
            // The toolkit's own report does not name the file.
            if (in.GetLastError() == wxSTREAM_READ_ERROR)
                wxLogError(_("The settings file '%s' could not be read."), path);
            return store;
        }
    }
    wxMemoryInputStream nothing(nullptr, 0);
    return new wxFileConfig(nothing, wxConvUTF8);
}

bool saveSettings(wxFileConfig& store, const wxString& path)
{
    // Saved to memory, then through a temporary file renamed over the old
    // one; a failure leaves the old file and no temporary file behind.
    wxMemoryOutputStream buffer;
    if (!store.Save(buffer, wxConvUTF8)) {
        wxLogError(_("The settings could not be saved to '%s'."), path);
        return false;
    }
    std::string bytes(buffer.GetLength(), '\0');
    buffer.CopyTo(bytes.data(), bytes.size());
    atomicFileSink sink(path);
    return sink.isOpen() && sink.write(bytes.data(), bytes.size()) && sink.commit();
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
