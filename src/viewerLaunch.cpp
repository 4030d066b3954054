/*
 * Opens a file in an outside program: without a command, the default application for the
 * text-editor kind, else the default browser given a file URL; with one, the command's words plus
 * the path, run without waiting.
 */
#include "viewerLaunch.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <vector>

wxArrayString viewerArguments(const wxString& command, const wxString& path)
{
    wxArrayString arguments = wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX);
    arguments.Add(path);
    return arguments;
}

void launchViewer(const std::optional<wxString>& command, const wxString& path, viewerKind kind)
{
    if (!command) {
        if (kind == viewerKind::textEditor)
            wxLaunchDefaultApplication(path);
        else
            wxLaunchDefaultBrowser(wxFileName::FileNameToURL(wxFileName(path)));
        return;
    }
    // A command of blanks only runs nothing.
    if (command->Strip(wxString::both).empty())
        return;
    const wxArrayString arguments = viewerArguments(*command, path);
    std::vector<const wchar_t*> argv;
    for (const wxString& argument : arguments)
        argv.push_back(argument.wc_str());
    argv.push_back(nullptr);
    wxExecute(argv.data(), wxEXEC_ASYNC);
}
