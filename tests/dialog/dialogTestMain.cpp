// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the dialog tests inside a real toolkit application. Toolkit
// assertions fail the current test instead of opening a message box.
#include "testProcessGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <dirent.h>
#include <string>
#include <unistd.h>

namespace {

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line) << "toolkit assertion in " << func.utf8_str().data() << ": "
                                                 << cond.utf8_str().data() << " " << msg.utf8_str().data();
}

// The desktop's applications stay out of sight: a test that wants "the
// desktop's default browser" gets its own stand-in, never a real program that
// the machine happens to have (the toolkit asks GIO, which reads the desktop
// files once and keeps them). Everything else the toolkit reads from the data
// folders (icons, themes, settings schemas) is kept.
void hideDesktopApplications()
{
    // In the guard's scratch folder, which goes when the program ends.
    std::string made = scratchPattern("tessarine-xdg-");
    if (!mkdtemp(made.data()))
        return;
    const char* folder = made.c_str();
    DIR* shared = opendir("/usr/share");
    if (!shared)
        return;
    while (const dirent* entry = readdir(shared)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "applications")
            symlink(("/usr/share/" + name).c_str(), (std::string(folder) + "/" + name).c_str());
    }
    closedir(shared);
    setenv("XDG_DATA_DIRS", folder, 1);
    setenv("XDG_DATA_HOME", folder, 1);
}

} // namespace

int main(int argc, char** argv)
{
    runUnderTestGuard(argc, argv, TESSARINE_TEST_TIME_LIMIT);
    testing::InitGoogleTest(&argc, argv);
    // The decoders of this build.
    setenv("TESSARINE_DECODER", TESSARINE_DECODER_PATH, 0);
    setenv("TESSARINE_GRID_DECODER", TESSARINE_GRID_DECODER_PATH, 0);
    hideDesktopApplications();
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "the toolkit could not start (is there a display?)\n");
        return 1;
    }
    wxSetAssertHandler(failOnAssert);
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
