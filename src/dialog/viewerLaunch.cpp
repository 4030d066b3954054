// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog/viewerLaunch.h"

#include "app/fileAccess.h"
#include "platform/programFolder.h"
#include "platform/textBytes.h"

#include <wx/intl.h>
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

wxArrayString viewerArguments(const wxString& command, const wxString& path)
{
    wxArrayString arguments = wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX);
    arguments.Add(path);
    return arguments;
}

namespace {

// Whether `program` names something that can be started: a path to an
// executable file, or a name found on PATH. The process is started
// asynchronously, so a name that fails later would otherwise go unnoticed.
bool canStart(const wxString& program)
{
    const std::string name = fileNameBytes(program);
    if (name.find('/') != std::string::npos)
        return isExecutableFile(name);
    const char* searchPath = std::getenv("PATH");
    std::string folders = searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (isExecutableFile((folder.empty() ? "." : folder) + "/" + name))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

std::size_t startedCount = 0;

// The command and the file each stand on a line of their own: inside a
// sentence the message box wraps a long path at any slash, and a path cut in
// two is hard to read or to find.
void reportNoViewer(const wxString& viewer, const wxString& path)
{
    wxLogError(_("The viewer could not be started:\n%s\nThe file was written to:\n%s"), viewer, readableName(path));
}

// Watches a started viewer for a failure soon after its start, which the
// asynchronous start could not see.
class quickFailureWatch : public wxProcess {
public:
    quickFailureWatch(const wxString& program, const wxString& file)
        : viewer(program), path(file), started(wxGetLocalTimeMillis())
    {
    }

    void OnTerminate(int, int status) override
    {
        if (status != 0 && wxGetLocalTimeMillis() - started < quickFailureMs)
            wxLogError(_("The viewer ended with a failure (exit status %d):\n%s\nThe file was written to:\n%s"), status,
                       viewer, readableName(path));
        delete this;
    }

private:
    wxString viewer;
    wxString path;
    wxLongLong started;
};

void startProgram(const wxArrayString& arguments, const wxString& path)
{
    if (!canStart(arguments[0])) {
        reportNoViewer(arguments[0], path);
        return;
    }
    std::vector<const wchar_t*> argv;
    for (const wxString& argument : arguments)
        argv.push_back(argument.wc_str());
    argv.push_back(nullptr);
    auto* watch = new quickFailureWatch(arguments[0], path);
    if (wxExecute(argv.data(), wxEXEC_ASYNC, watch) == 0) {
        delete watch;
        reportNoViewer(arguments[0], path);
    } else {
        ++startedCount;
    }
}

} // namespace

wxString artViewerPath()
{
    if (const char* chosen = std::getenv("TESSARINE_VIEWER"); chosen && *chosen)
        return argumentText(chosen);
    return argumentText((runningProgramFolder() + "/tessarine-view").c_str());
}

std::size_t viewersStarted()
{
    return startedCount;
}

void launchViewer(const std::optional<wxString>& command, const wxString& path, viewerKind kind)
{
    if (!command && kind == viewerKind::webBrowser) {
        if (wxLaunchDefaultBrowser(wxFileName::FileNameToURL(wxFileName(path))))
            ++startedCount;
        else
            reportNoViewer(_("default browser"), path);
        return;
    }
    if (!command) {
        wxArrayString arguments;
        arguments.Add(artViewerPath());
        arguments.Add(path);
        startProgram(arguments, path);
        return;
    }
    if (command->Strip(wxString::both).empty())
        return;
    startProgram(viewerArguments(*command, path), path);
}
