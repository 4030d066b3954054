// SPDX-License-Identifier: GPL-3.0-or-later
#include "testProcessGuard.h"
#include "dialogFixture.h"

#include "platform/textBytes.h"

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filedlg.h>
#include <wx/image.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

// Opening in binary keeps every byte as written, CR LF included. A file that cannot be opened
// yields an empty string, because the copy from a closed buffer inserts nothing.
std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFileBytes(const std::string& path, const std::string& bytes)
{
    // Truncation replaces whatever a previous case left under the same name. Binary mode writes
    // the bytes unchanged, so the line-end cases in the gradient tests reach the dialog exactly as
    // given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// F_OK tests existence only, not whether the file can be read.
bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

namespace {

std::vector<std::string>& foldersToRemove()
{
    // A function-local static is built on the first call, so it exists before the exit handler is
    // registered.
    static std::vector<std::string> folders;
    return folders;
}

void removeFolders()
{
    for (const std::string& folder : foldersToRemove()) {
        const std::string command = "rm -rf '" + folder + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", folder.c_str());
    }
}

} // namespace

// Working folders go when the process ends, not after each test: the file
// dialog GTK built for a test reads its folder asynchronously, and a folder
// removed under it makes GTK open its own error box at a later test's yield,
// which no test can answer.
void removeAtExit(const std::string& folder)
{
    // The list first, so that it is destroyed only after the handler ran.
    std::vector<std::string>& folders = foldersToRemove();
    // The static's initialiser runs on the first call only, so the handler is registered once
    // however many tests end; later calls only append to the list.
    static const bool registered = std::atexit(removeFolders) == 0;
    (void)registered;
    folders.push_back(folder);
}

void dialogTest::SetUp()
{
    // mkdtemp rewrites the buffer in place with the name of the folder it created, so the string's
    // writable data is passed rather than a copy.
    std::string patternPattern = scratchPattern("tessarine-test-");
    char* pattern = patternPattern.data();
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    // Saved so that TearDown can return to it before the folder is queued for removal.
    previousFolder = std::string(wxGetCwd().utf8_str());
    ASSERT_TRUE(wxSetWorkingDirectory(folder));
    setenv("temp", folder.c_str(), 1);
    log = new capturedLog;
    // The fixture owns the capturing log; the previous target is kept so that TearDown can
    // reinstate it before deleting this one.
    previousLog = wxLog::SetActiveTarget(log);
}

void dialogTest::TearDown()
{
    // The dialog is closed first, while the working folder is still current and the log still
    // captures, because closing saves the settings.
    if (dialog)
        closeDialog();
    // The target is switched back before the delete, so nothing is ever logged to a freed object.
    wxLog::SetActiveTarget(previousLog);
    delete log;
    log = nullptr;
    wxSetWorkingDirectory(previousFolder);
    removeAtExit(folder);
}

mainDialogBox* dialogTest::openDialog()
{
    dialog = new mainDialogBox(nullptr);
    wxTheApp->SetTopWindow(dialog);
    dialog->Show(true);
    // Lets the show and the first layout events run before the test touches any control.
    wxYield();
    return dialog;
}

void dialogTest::closeDialog()
{
    dialog->Close();
    // The pointer is cleared before the idle pass deletes the dialog, so TearDown will not close
    // it a second time.
    dialog = nullptr;
    wxTheApp->ProcessIdle();
}

void dialogTest::click(int id)
{
    wxButton* button = control<wxButton>(id);
    // The event carries the button's id and object, as a real click does, for handlers that check
    // either.
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void dialogTest::idle() { wxTheApp->ProcessIdle(); }

void dialogTest::loadPicture(const wxImage& image, const std::string& name)
{
    const std::string path = folder + "/" + name;
    // A failed ASSERT returns from this helper only, so no open is attempted when the PNG could
    // not be saved.
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    openImage(path);
}

void dialogTest::openImage(const std::string& path)
{
    startOpenImage(path);
    EXPECT_TRUE(waitForLoad()) << path;
}

void dialogTest::startOpenImage(const std::string& path)
{
    // Clicks the control with id 1010 and answers the one expected file dialog with the path; any
    // other modal dialog ends the process through failingModalHook.
    wxTEST_DIALOG(click(1010), wxExpectModal<wxFileDialog>(argumentText(path.c_str())));
}

bool dialogTest::waitForLoad(int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // A dialog that has gone away counts as a finished load, so the wait then returns true.
    while (dialog && dialog->loading()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Passing true makes the call harmless when a yield is already under way.
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
    // Events queued as the load ended are handled before the caller inspects the dialog.
    wxTheApp->ProcessPendingEvents();
    return true;
}
