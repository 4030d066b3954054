// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the conversion and gradient-file dialog tests: a viewer
// stand-in that records what it was started with, pictures of known colours,
// and clicks that fail on any dialog nobody asked for.
#pragma once

#include "dialog/viewerLaunch.h"

#include "dialogFixture.h"

#include <wx/filedlg.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace conversionIds {
constexpr int scaleToPixelWidth = 1056;
constexpr int percentScaleWidth = 1057;
constexpr int scaleToPixelHeight = 1058;
constexpr int percentScaleHeight = 1059;
constexpr int openGradientButton = 1039;
constexpr int lightGradient = 1041;
constexpr int darkGradient = 1040;
constexpr int selectFilter = 1042;
constexpr int colorSelect = 1014;
constexpr int convertPlainText = 1062;
constexpr int convertHTML = 1061;
} // namespace conversionIds

struct rgb {
    unsigned char r, g, b;
};

// One row per initializer list, all rows the same length.
inline wxImage pictureOf(std::initializer_list<std::initializer_list<rgb>> rows)
{
    const int height = int(rows.size());
    const int width = int(rows.begin()->size());
    wxImage image(width, height);
    int y = 0;
    for (const auto& row : rows) {
        int x = 0;
        for (const rgb& p : row)
            image.SetRGB(x++, y, p.r, p.g, p.b);
        ++y;
    }
    return image;
}

inline wxImage uniformPicture(int width, int height, rgb colour)
{
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), colour.r, colour.g, colour.b);
    return image;
}

inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The names in a folder, sorted; to show that a failed step left nothing behind.
inline std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Polls for a file that another process writes; false when it did not appear
// in time.
inline bool waitForFile(const std::string& path, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!fileExists(path)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A shell script standing in for the viewer. It writes its argument vector,
// one argument a line ($0 first), and a copy of the file named by its last
// argument as it was when the viewer started; both appear at once.
struct recordingViewer {
    std::string script;
    std::string arguments; // the recorded argument vector
    std::string snapshot;  // the copy of the file it was started on

    explicit recordingViewer(const std::string& folder, const std::string& name = "viewer")
        : script(folder + "/" + name + ".sh"), arguments(folder + "/" + name + ".args"),
          snapshot(folder + "/" + name + ".seen")
    {
        writeFileBytes(script, "#!/bin/sh\n"
                               "for last; do :; done\n"
                               "cat \"$last\" > '" +
                                   snapshot +
                                   ".part'\n"
                                   "printf '%s\\n' \"$0\" \"$@\" > '" +
                                   arguments +
                                   ".part'\n"
                                   "mv '" +
                                   snapshot + ".part' '" + snapshot +
                                   "'\n"
                                   "mv '" +
                                   arguments + ".part' '" + arguments + "'\n");
        chmod(script.c_str(), 0755);
        forget();
    }

    bool started(std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        return waitForFile(arguments, limit);
    }
    // Viewers are started inside the click that asks for them, so whether one
    // started is known as soon as the click returns.
    bool stayedIdle() const { return viewersStarted() == startedBefore && !fileExists(arguments); }
    std::vector<std::string> argv() const { return linesOf(readFileBytes(arguments)); }
    void forget()
    {
        std::remove(arguments.c_str());
        std::remove(snapshot.c_str());
        startedBefore = viewersStarted();
    }

private:
    std::size_t startedBefore = 0;
};

// Stands in for the desktop's own way of opening a file: a recording
// "xdg-open" first on the search path. With `hideApplications`, GTK also finds
// no desktop files to pick a real handler from; that must wait until the
// dialog is up, since GTK reads its icons from the same folders. Restores the
// environment when it goes.
class fakeDesktopOpener {
public:
    explicit fakeDesktopOpener(const std::string& folder, bool hideApplications = false)
        : bin(madeFolder(folder + "/desktop")), viewer(bin, "xdg-open")
    {
        for (const char* name : variables) {
            const char* value = std::getenv(name);
            saved.emplace_back(value ? value : "", value != nullptr);
        }
        const std::string named = bin + "/xdg-open";
        std::rename(viewer.script.c_str(), named.c_str());
        viewer.script = named;
        const std::string nothing = madeFolder(bin + "/no-applications");
        setenv("PATH", (bin + ":" + (saved[0].second ? saved[0].first : "/usr/bin:/bin")).c_str(), 1);
        for (std::size_t i = 1; hideApplications && i < std::size(variables); ++i)
            setenv(variables[i], nothing.c_str(), 1);
    }
    ~fakeDesktopOpener()
    {
        for (std::size_t i = 0; i < std::size(variables); ++i) {
            if (saved[i].second)
                setenv(variables[i], saved[i].first.c_str(), 1);
            else
                unsetenv(variables[i]);
        }
    }
    fakeDesktopOpener(const fakeDesktopOpener&) = delete;
    fakeDesktopOpener& operator=(const fakeDesktopOpener&) = delete;

    std::string bin;
    recordingViewer viewer;

private:
    static std::string madeFolder(const std::string& path)
    {
        mkdir(path.c_str(), 0755);
        return path;
    }
    static constexpr const char* variables[] = {"PATH", "XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                                "XDG_CONFIG_DIRS"};
    std::vector<std::pair<std::string, bool>> saved;
};

// Sets an environment variable (or removes it, for null) until it goes.
class scopedVariable {
public:
    scopedVariable(const char* variableName, const char* value) : name(variableName)
    {
        const char* before = std::getenv(name);
        hadValue = before != nullptr;
        previous = before ? before : "";
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~scopedVariable()
    {
        if (hadValue)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }
    scopedVariable(const scopedVariable&) = delete;
    scopedVariable& operator=(const scopedVariable&) = delete;

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};

// What the program's save dialog looked like when it was shown.
struct seenFileDialog {
    bool shown = false;
    wxString message;
    wxString wildcard;
    long style = 0;
};

// Answers the save dialog like wxExpectModal<wxFileDialog>, and notes how the
// program had set it up.
class answerSaveDialog : public wxExpectModalBase<wxFileDialog, answerSaveDialog> {
public:
    answerSaveDialog(const std::string& path, int answer, seenFileDialog* seen)
        : chosen(wxString::FromUTF8(path)), result(answer), record(seen)
    {
    }

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        record->shown = true;
        record->message = dialog->GetMessage();
        record->wildcard = dialog->GetWildcard();
        record->style = dialog->GetWindowStyleFlag();
        if (result == wxID_OK)
            dialog->SetPath(chosen);
        return result;
    }

private:
    wxString chosen;
    int result;
    seenFileDialog* record;
};

class conversionTest : public dialogTest {
protected:
    // Clicks a button; any modal dialog it opens fails the test at once.
    void clickWithoutDialogs(int id)
    {
        failingModalHook noDialogs(__FILE__, __LINE__, "clickWithoutDialogs");
        click(id);
        noDialogs.CheckUnmetExpectations();
    }

    void setSize(const std::string& width, const std::string& height)
    {
        field(conversionIds::scaleToPixelWidth)->SetValue(wxString::FromUTF8(width));
        field(conversionIds::scaleToPixelHeight)->SetValue(wxString::FromUTF8(height));
        ASSERT_EQ(text(conversionIds::scaleToPixelWidth), width);
        ASSERT_EQ(text(conversionIds::scaleToPixelHeight), height);
    }

    void setRamps(const std::string& light, const std::string& dark)
    {
        field(conversionIds::lightGradient)->SetValue(wxString::FromUTF8(light));
        field(conversionIds::darkGradient)->SetValue(wxString::FromUTF8(dark));
    }

    // Moves the slider for the named cutoff and lets the idle pass take it.
    void setCutoff(const char* filterText, int value)
    {
        control<wxComboBox>(conversionIds::selectFilter)->SetValue(filterText);
        control<wxSlider>(conversionIds::colorSelect)->SetValue(value);
        idle();
    }

    std::string tempText() const { return folder + "/tempfile.txt"; }
    std::string tempHtml() const { return folder + "/tempfile.html"; }
};
