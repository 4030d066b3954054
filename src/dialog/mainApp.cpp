// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog/mainApp.h"

#include "app/translations.h"
#include "dialog/mainDialog.h"
#include "loader/loadFailure.h"
#include "platform/textBytes.h"

#include <wx/log.h>

wxIMPLEMENT_APP_NO_MAIN(mainDialogBoxApp);

namespace {

// The picture a desktop passes (Exec=tessarine %f), as its own bytes.
const char* pictureArgument = nullptr;

} // namespace

bool mainDialogBoxApp::OnInit()
{
    // The base class's OnInit is not called: its option parsing would refuse
    // a file name.
    loadTranslations();
    wxLogVerbose("%s", describeDecoderConfinement());
    mainDialogBox* dialog = new mainDialogBox(nullptr);
    SetTopWindow(dialog);
    dialog->Show(true);
    if (pictureArgument)
        dialog->openPicture(argumentText(pictureArgument));
    return true;
}

int mainDialogBoxApp::OnExit()
{
    return 0;
}

// The toolkit would convert the arguments through the locale, which loses a
// name in another encoding (and warns about it); it gets the program's name
// only, and the one argument that means something, a picture to open, is kept
// byte for byte. Anything else is ignored.
int main(int argc, char** argv)
{
    if (argc == 2)
        pictureArgument = argv[1];
    int toolkitArgc = 1;
    return wxEntry(toolkitArgc, argv);
}
