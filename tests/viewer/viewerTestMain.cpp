// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the viewer's window tests inside a real toolkit application on a
// display (Xvfb). Toolkit assertions fail the current test.
#include "testProcessGuard.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

namespace {

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line) << "toolkit assertion in " << func.utf8_str().data() << ": "
                                                 << cond.utf8_str().data() << " " << msg.utf8_str().data();
}

} // namespace

int main(int argc, char** argv)
{
    runUnderTestGuard(argc, argv, TESSARINE_TEST_TIME_LIMIT);
    testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "the toolkit could not start (is there a display?)\n");
        return 1;
    }
    wxSetAssertHandler(failOnAssert);
    wxImage::AddHandler(new wxPNGHandler);
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
