#include "mainApp.h"

#include "mainDialog.h"

wxIMPLEMENT_APP(mainDialogBoxApp);

bool mainDialogBoxApp::OnInit()
{
    // The base class's OnInit is not called: the program takes no arguments.
    mainDialogBox* dialog = new mainDialogBox(nullptr);
    SetTopWindow(dialog);
    dialog->Show(true);
    return true;
}

int mainDialogBoxApp::OnExit()
{
    return 0;
}
