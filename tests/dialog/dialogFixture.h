// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up for dialog tests: a fresh working folder (with an optional
// config.ini), the real dialog shown on the virtual display, the toolkit's log
// captured, and helpers to reach controls and run idle passes.
#pragma once

#include "dialog/mainDialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// An unexpected or missing modal dialog ends the test process at once with
// the reason, instead of opening a real dialog that nobody answers.
class failingModalHook;
#define wxTEST_DIALOG_HOOK_CLASS failingModalHook
#include <wx/testing.h>

class failingModalHook : public wxTestingModalHook {
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    void ReportFailure(const wxString& msg) override
    {
        ADD_FAILURE() << msg.utf8_str().data();
        std::fprintf(stderr, "modal dialog failure: %s\n", msg.utf8_str().data());
        std::fflush(stderr);
        std::abort();
    }
};

#include <wx/app.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <string>
#include <vector>

// Collects every message the toolkit logs instead of showing message boxes.
class capturedLog : public wxLog {
public:
    std::vector<wxString> messages;
    std::string all() const
    {
        std::string text;
        for (const wxString& m : messages)
            text += std::string(m.utf8_str()) + "\n";
        return text;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Message)
            messages.push_back(msg);
    }
};

std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// Removes `folder` and everything in it when the test process ends.
void removeAtExit(const std::string& folder);

class dialogTest : public testing::Test {
protected:
    // Creates the working folder and makes it current; "temp" points into it.
    void SetUp() override;
    // Closes the dialog if still open and restores the log target.
    void TearDown() override;

    // Writes config.ini in the working folder (before openDialog).
    void writeConfig(const std::string& text) { writeFileBytes(folder + "/config.ini", text); }
    std::string configText() const { return readFileBytes(folder + "/config.ini"); }

    // Builds and shows the dialog, as the application does at start-up.
    mainDialogBox* openDialog();
    // Sends the close request as the close box does and lets the toolkit
    // delete the dialog, which saves the settings.
    void closeDialog();

    template <class T>
    T* control(int id) const
    {
        T* found = dynamic_cast<T*>(wxWindow::FindWindowById(id, dialog));
        EXPECT_NE(found, nullptr) << "no control " << id;
        return found;
    }
    wxTextCtrl* field(int id) const { return control<wxTextCtrl>(id); }
    std::string text(int id) const { return std::string(field(id)->GetValue().utf8_str()); }

    // Clicks a button through its real command event.
    void click(int id);
    // One idle pass: the slider's update-UI event and pending deletions.
    void idle();

    // Saves `image` as PNG into the working folder under `name` and opens it
    // through the real Open Image button, answering the file dialog.
    void loadPicture(const wxImage& image, const std::string& name = "picture.png");
    // Opens `path` through the real Open Image button and waits for the
    // picture to arrive.
    void openImage(const std::string& path);
    // The same without waiting: the load goes on while the test runs.
    void startOpenImage(const std::string& path);
    // Runs the event loop until the dialog's picture load is over; false when
    // it was still under way after `seconds`.
    bool waitForLoad(int seconds = 120);

    std::string folder;
    mainDialogBox* dialog = nullptr;
    capturedLog* log = nullptr;

private:
    wxLog* previousLog = nullptr;
    std::string previousFolder;
};
