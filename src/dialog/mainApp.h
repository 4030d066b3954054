// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: creates and shows the main dialog.
#pragma once

#include <wx/app.h>

class mainDialogBoxApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};
