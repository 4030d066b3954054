// The dialog with the real art viewer: converting again to the same file
// updates the window already open instead of opening a second one.
#include "conversionTestSupport.h"

#include <wx/utils.h>

#include <csignal>

namespace artViewer {

using namespace conversionIds;

class artViewerTest : public conversionTest {
protected:
    void TearDown() override
    {
        for (const wxString& id : viewerWindows()) {
            const long pid = std::atol(output("xdotool getwindowpid " + id).c_str());
            if (pid > 0)
                kill(pid_t(pid), SIGTERM);
        }
        conversionTest::TearDown();
    }

    std::string output(const wxString& command)
    {
        wxArrayString lines, errors;
        wxExecute(command, lines, errors, wxEXEC_SYNC);
        std::string text;
        for (const wxString& line : lines)
            text += line.utf8_string() + "\n";
        return text;
    }

    // The viewer windows on the display showing the dialog's text file.
    wxArrayString viewerWindows()
    {
        wxArrayString lines, errors;
        wxExecute("xdotool search --name \"^tempfile.txt - \"", lines, errors, wxEXEC_SYNC);
        return lines;
    }

    // A picture of the window's inside as another program sees it.
    std::string windowPicture(const wxString& id)
    {
        const std::string shot = folder + "/window.rgb";
        std::remove(shot.c_str());
        wxExecute("import -window " + id + " -crop 200x60+0+40 rgb:" + wxString::FromUTF8(shot), wxEXEC_SYNC);
        return readFileBytes(shot);
    }

    // Waits, with the event loop running, until `done` holds.
    template <class condition> bool waitFor(condition done, int seconds = 15)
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
    ASSERT_TRUE(waitFor([&] { return viewerWindows().size() == 1; })) << "no viewer window";
    const wxString window = viewerWindows()[0];
    waitFor([] { return false; }, 1); // lets it paint
    const std::string first = windowPicture(window);
    ASSERT_FALSE(first.empty()) << "no screenshot of the viewer";

    loadPicture(uniformPicture(8, 4, {255, 255, 255}));
    setSize("20", "5");
    clickWithoutDialogs(convertPlainText);
    EXPECT_TRUE(waitFor([&] { return windowPicture(window) != first; })) << "the viewer did not show the new art";
    // The second viewer handed the file over and ended; give a wrong second
    // window time to appear.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    wxYield();
    EXPECT_EQ(viewerWindows().size(), 1u);
    EXPECT_EQ(viewerWindows()[0], window);
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

} // namespace artViewer
