// SPDX-License-Identifier: GPL-3.0-or-later
// tessarine-view: shows a text-art file in a window of its own. A second
// viewer of a file already shown hands it over to the first and exits.
#include "app/translations.h"
#include "platform/textBytes.h"
#include "version.h"
#include "view/handOver.h"
#include "view/viewerFrame.h"

#include <wx/intl.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

enum exitCode { exitOk = 0, exitRefused = 1, exitUsage = 2 };

const char* artArgument = nullptr;
handOverListener* listener = nullptr; // null: another viewer listens and did not answer

class viewerApp : public wxApp {
public:
    bool OnInit() override
    {
        // The base class's OnInit is not called: its option parsing would
        // refuse a file name.
        SetAppName("tessarine-view");
        loadTranslations();
        wxImage::AddHandler(new wxPNGHandler);
        auto* frame = new viewerFrame(argumentText(artArgument));
        wxString message;
        if (!frame->load(message)) {
            std::fprintf(stderr, "tessarine-view: %s\n", utf8Of(message).c_str());
            wxMessageBox(message, _("Tessarine Viewer"), wxOK | wxICON_ERROR);
            frame->Destroy();
            refused = true;
            return true;
        }
        if (listener)
            frame->listenTo(*listener);
        frame->openFitted();
        frame->Show();
        return true;
    }

    int OnRun() override { return refused ? exitRefused : wxApp::OnRun(); }

private:
    bool refused = false;
};

const char* const usage = "usage: tessarine-view FILE\n"
                          "Shows a text-art file (plain text or ANSI colours) in a window.\n";

} // namespace

wxIMPLEMENT_APP_NO_MAIN(viewerApp);

// The file's name is kept byte for byte (the toolkit would convert it
// through the locale) and the toolkit gets the program's name only.
int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return exitOk;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0)) {
        std::puts("tessarine-view " TESSARINE_VERSION);
        return exitOk;
    }
    if (argc != 2) {
        std::fputs(usage, stderr);
        return exitUsage;
    }
    artArgument = argv[1];
    handOverListener own;
    const std::string name = handOverName(getuid(), canonicalPathOf(artArgument));
    if (own.listen(name))
        listener = &own;
    else if (handOverTo(name))
        return exitOk;
    int toolkitArgc = 1;
    return wxEntry(toolkitArgc, argv);
}
