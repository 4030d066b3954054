// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog with the real art viewer: converting again to the same file
// updates the window already open instead of opening a second one.
//
// Tests run side by side on one display, so the test knows its viewers by
// parentage (the dialog runs in this process and starts them) and their
// windows by the process that owns them, never by searching the display for
// a title: another test's windows come and go meanwhile, and a search of the
// whole display fails outright when one vanishes under it.
#include "conversionTestSupport.h"
#include "displayWindows.h"
#include "ownProcesses.h"

#include <wx/utils.h>

namespace artViewer {

using namespace conversionIds;

class artViewerTest : public conversionTest {
protected:
    // Whatever the outcome, no viewer this test started outlives it.
    void TearDown() override
    {
        for (const pid_t viewer : ownDescendantsRunning(TESSARINE_VIEW_PATH))
            endProcessTree(viewer);
        conversionTest::TearDown();
    }

    std::vector<pid_t> viewers() { return ownDescendantsRunning(TESSARINE_VIEW_PATH); }

    // The windows of this test's viewers that show the dialog's text file.
    std::vector<unsigned long> viewerWindows()
    {
        std::vector<unsigned long> all;
        for (const pid_t viewer : viewers())
            for (const unsigned long window : windowsOfProcess(viewer, "tempfile.txt - "))
                all.push_back(window);
        return all;
    }

    // A picture of the window's inside as another program sees it.
    std::string windowPicture(unsigned long window)
    {
        const std::string shot = folder + "/window.rgb";
        std::remove(shot.c_str());
        wxExecute(wxString::Format("import -window %lu -crop 200x60+0+40 rgb:", window) + wxString::FromUTF8(shot),
                  wxEXEC_SYNC);
        return readFileBytes(shot);
    }

    // Waits, with the event loop running, until `done` holds.
    template <class condition>
    bool waitFor(condition done, int seconds = 15)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
};

TEST_F(artViewerTest, convertingAgainUpdatesTheOneViewerWindow)
{
    const scopedVariable viewerPath("TESSARINE_VIEWER", TESSARINE_VIEW_PATH);
    writeConfig("");
    openDialog();
    loadPicture(uniformPicture(8, 4, {0, 0, 0}));
    setSize("20", "5");
    clickWithoutDialogs(convertPlainText);
    std::vector<unsigned long> shown;
    ASSERT_TRUE(waitFor([&] { return (shown = viewerWindows()).size() == 1; })) << "no viewer window";
    const unsigned long window = shown[0];
    const std::vector<pid_t> firstViewer = viewers();
    waitFor([] { return false; }, 1); // lets it paint
    const std::string first = windowPicture(window);
    ASSERT_FALSE(first.empty()) << "no screenshot of the viewer";

    loadPicture(uniformPicture(8, 4, {255, 255, 255}));
    setSize("20", "5");
    clickWithoutDialogs(convertPlainText);
    EXPECT_TRUE(waitFor([&] { return windowPicture(window) != first; })) << "the viewer did not show the new art";
    // The second viewer hands the file over and ends.
    EXPECT_TRUE(waitFor([&] { return viewers() == firstViewer; })) << "the second viewer did not end";
    // Time for a wrong second window to appear.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    wxYield();
    EXPECT_EQ(viewerWindows(), std::vector<unsigned long>{window});
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

} // namespace artViewer
