// SPDX-License-Identifier: GPL-3.0-or-later
// Real input on the shown dialog: the X server gets synthetic key presses and
// mouse clicks, and GTK turns them into the events the handlers rely on. The
// cutoff tests reach the same handlers through SetValue; these check that a
// person's pick in the filter box and a person's typing get there the same way.
//
// Synthetic input goes to whichever window holds the X focus, and dialog tests
// running side by side on one display take it from each other. So each test
// here starts a display of its own and runs again in a child process there.
#include "dialogFixture.h"

#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include <csignal>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const ownDisplayVariable = "TESSARINE_OWN_DISPLAY";

bool onOwnDisplay() { return std::getenv(ownDisplayVariable) != nullptr; }

// Starts Xvfb on a display number it picks itself (-displayfd, so parallel
// runs cannot race for one), runs `testName` of this binary there and returns
// its exit status; its output goes to `output`.
int runOnOwnDisplay(const std::string& testName, std::string& output)
{
    char self[4096];
    const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
    if (selfLength <= 0) {
        output = "cannot find this test program";
        return -1;
    }
    self[selfLength] = '\0';

    int numberPipe[2];
    if (pipe(numberPipe) != 0) {
        output = "no pipe for Xvfb";
        return -1;
    }
    const pid_t server = fork();
    if (server == 0) {
        dup2(numberPipe[1], 3);
        // It reports every display number it finds taken on its way.
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(numberPipe[1]);
    std::string number;
    char c;
    while (read(numberPipe[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(numberPipe[0]);

    int status = -1;
    if (server > 0 && !number.empty()) {
        // A test stuck on its own display fails here instead of holding the run.
        const std::string command = std::string("DISPLAY=:") + number + " " + ownDisplayVariable + "=1 timeout 120 '" +
                                    self + "' --gtest_filter='" + testName + "' 2>&1";
        if (FILE* child = popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t got;
            while ((got = fread(buffer, 1, sizeof buffer, child)) > 0)
                output.append(buffer, got);
            status = pclose(child);
        }
    } else {
        output = "Xvfb did not start (is it installed?)";
    }
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    return status;
}

// Runs the event loop, idle passes included, until `done` holds or `limit`
// milliseconds have passed; synthetic input arrives through the X server, so
// it is not there the moment it is sent.
template <class Condition>
bool runUntil(Condition done, long limit = 3000)
{
    wxStopWatch clock;
    while (!done()) {
        if (clock.Time() > limit)
            return false;
        wxYield();
        wxMilliSleep(2);
    }
    return true;
}

// Gives a late second event the chance to arrive.
void settle()
{
    runUntil([] { return false; }, 150);
}

} // namespace

class realInputTest : public dialogTest {
protected:
    void SetUp() override
    {
        dialogTest::SetUp();
        if (!onOwnDisplay())
            return;
        openDialog();
        loadPicture(wxImage(40, 40));
        idle();
        dialog->Raise();
    }

    // On the shared display: runs the current test on a display of its own
    // and takes over its result. Returns true there, so the body stops.
    bool delegated()
    {
        if (onOwnDisplay())
            return false;
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::string output;
        const int status = runOnOwnDisplay(name, output);
        if (status != 0)
            ADD_FAILURE() << "on its own display the test failed (status " << status << "):\n" << output;
        else if (output.find("[  PASSED  ] 1 test") == std::string::npos)
            ADD_FAILURE() << "the test did not run on its own display:\n" << output;
        return true;
    }

    wxSlider* slider() const { return control<wxSlider>(1014); }

    // Clicks `window` at `across` (0 left edge .. 1 right edge), half way down.
    void clickOn(wxWindow* window, double across = 0.5)
    {
        const wxRect area = window->GetScreenRect();
        input.MouseMove(area.GetPosition() + wxPoint(int(area.width * across), area.height / 2));
        input.MouseClick();
    }

    wxUIActionSimulator input;
};

TEST_F(realInputTest, aPickInTheFilterBoxReachesTheHandlerOncePerChange)
{
    if (delegated())
        return;
    wxComboBox* box = control<wxComboBox>(1042);
    int picks = 0;
    dialog->Bind(
        wxEVT_TEXT,
        [&](wxCommandEvent& event) {
            ++picks;
            event.Skip();
        },
        1042);
    ASSERT_EQ(box->GetValue(), "Median Intensity");
    ASSERT_EQ(slider()->GetValue(), 100);

    // Through the popup list, opened with its arrow button (GTK gives the
    // read-only box an entry, which takes a click without opening the list).
    bool listOpen = false;
    box->Bind(wxEVT_COMBOBOX_DROPDOWN, [&](wxCommandEvent& event) {
        listOpen = true;
        event.Skip();
    });
    clickOn(box, 0.92);
    ASSERT_TRUE(runUntil([&] { return listOpen; })) << "the list did not open";
    input.Char(WXK_DOWN);
    input.Char(WXK_RETURN);
    ASSERT_TRUE(runUntil([&] { return box->GetValue() == "Upper Intensity Cutoff"; })) << "the pick did not arrive";
    settle();
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(slider()->GetValue(), 256);
    EXPECT_EQ(text(1044), "256");

    // With the list closed, the arrow keys step through the entries, one
    // change per key.
    clickOn(box, 0.3);
    ASSERT_TRUE(runUntil([&] { return box->HasFocus(); })) << "the filter box did not get the focus";
    const struct {
        const char* entry;
        int slider;
    } steps[] = {{"Median Intensity", 100}, {"Lower Intensity Cutoff", 0}};
    int changes = 1;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.entry);
        input.Char(WXK_UP);
        ASSERT_TRUE(runUntil([&] { return box->GetValue() == step.entry; })) << "now " << box->GetValue();
        settle();
        EXPECT_EQ(picks, ++changes);
        EXPECT_EQ(slider()->GetValue(), step.slider);
        EXPECT_EQ(text(1044), std::to_string(step.slider));
    }

    // Read-only: a typed letter neither changes the text nor raises an event.
    input.Char('x');
    settle();
    EXPECT_EQ(box->GetValue(), "Lower Intensity Cutoff");
    EXPECT_EQ(picks, changes);

    const cutoffSet unchanged = dialog->cutoffs();
    EXPECT_EQ(unchanged.lower, 0);
    EXPECT_EQ(unchanged.median, 100);
    EXPECT_EQ(unchanged.upper, 256);
}

TEST_F(realInputTest, typedDigitsMoveTheSliderAtEachKeystroke)
{
    if (delegated())
        return;
    wxTextCtrl* value = field(1044);
    clickOn(value);
    ASSERT_TRUE(runUntil([&] { return value->HasFocus(); })) << "the value field did not get the focus";
    value->SelectAll();

    std::string typed;
    for (char digit : std::string("125")) {
        typed += digit;
        SCOPED_TRACE("typed " + typed);
        input.Char(digit);
        ASSERT_TRUE(runUntil([&] { return text(1044) == typed; })) << "the field reads " << text(1044);
        // Passes rewrite the field with the same text; the caret must stay
        // where the person typed, or the next digit lands in front.
        idle();
        EXPECT_EQ(text(1044), typed);
        EXPECT_EQ(value->GetInsertionPoint(), long(typed.size()));
        EXPECT_EQ(slider()->GetValue(), std::stoi(typed));
        EXPECT_EQ(dialog->cutoffs().median, std::stoi(typed));
    }
}

TEST_F(realInputTest, aRefusedNumberTypedIsPutBackAfterThePassThatFollows)
{
    if (delegated())
        return;
    wxComboBox* box = control<wxComboBox>(1042);
    // Set up as a pick would leave it: the first test covers the pick itself.
    ASSERT_TRUE(box->SetStringSelection("Lower Intensity Cutoff"));
    slider()->SetValue(0);
    idle();
    wxTextCtrl* value = field(1044);
    clickOn(value);
    ASSERT_TRUE(runUntil([&] { return value->HasFocus(); }));
    value->SelectAll();

    // 1 and 15 are taken as the lower cutoff; 150 is not below the median.
    for (char digit : std::string("150")) {
        const std::string before = text(1044);
        input.Char(digit);
        ASSERT_TRUE(runUntil([&] { return text(1044) != before; }));
    }
    ASSERT_TRUE(runUntil([&] { return text(1044) == "15"; })) << "the field reads " << text(1044);
    EXPECT_EQ(slider()->GetValue(), 15);
    EXPECT_EQ(dialog->cutoffs().lower, 15);
    EXPECT_EQ(dialog->cutoffs().median, 100);
}

// The thumbnail is drawn with the bitmap's own colours: a disabled static
// bitmap would come out faded on GTK. Read back from the screen, which is
// why it runs on a display of its own: on a shared one another test's dialog
// may lie over this one.
TEST_F(realInputTest, thumbnailShowsItsTrueColoursOnScreen)
{
    if (delegated())
        return;
    const unsigned char red[] = {220, 20, 20}, blue[] = {20, 20, 220};
    wxImage halves(300, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) {
            const unsigned char* c = x < 150 ? red : blue;
            halves.SetRGB(x, y, c[0], c[1], c[2]);
        }
    loadPicture(halves, "halves.png");
    wxWindow* preview = wxWindow::FindWindowById(1012, dialog);
    const wxRect area = preview->GetScreenRect();
    ASSERT_EQ(area.GetSize(), wxSize(114, 114));

    auto colourAt = [](const wxImage& image, int x, int y) {
        return std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) + "," +
               std::to_string(image.GetBlue(x, y));
    };
    const std::string redText = "220,20,20", blueText = "20,20,220";
    wxImage shot;
    // Drawing happens when the display server gets to it; the wait ends as
    // soon as the colours are there.
    runUntil(
        [&] {
            dialog->Update();
            wxScreenDC screen;
            wxBitmap copy(area.width, area.height, 24);
            {
                wxMemoryDC memory(copy);
                memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
            }
            shot = copy.ConvertToImage();
            return colourAt(shot, 20, 57) == redText && colourAt(shot, 94, 57) == blueText;
        },
        30000);
    for (int y : {10, 57, 103}) {
        EXPECT_EQ(colourAt(shot, 20, y), redText) << "row " << y;
        EXPECT_EQ(colourAt(shot, 94, y), blueText) << "row " << y;
    }
}

// Ctrl+V as a person presses it, with the clipboard filled as other programs
// fill it: outside the text fields a picture on the clipboard opens as a
// picture; inside a field the key pastes text as everywhere.
TEST_F(realInputTest, ctrlVPastesAPictureOutsideTheFieldsAndTextInsideThem)
{
    if (delegated())
        return;
    wxImage pasted(30, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            pasted.SetRGB(x, y, x * 8, y * 12, 200);
    ASSERT_TRUE(pasted.SaveFile(wxString::FromUTF8(folder + "/pasted.png"), wxBITMAP_TYPE_PNG));
    const std::string png = readFileBytes(folder + "/pasted.png");

    auto offer = [](wxDataObject* data) {
        wxClipboardLocker clipboard;
        ASSERT_FALSE(!clipboard);
        wxTheClipboard->SetData(data);
    };
    auto offerPicture = [&](const std::string& bytes) {
        auto* data = new wxCustomDataObject(wxDataFormat("image/png"));
        data->SetData(bytes.size(), bytes.data());
        offer(data);
    };

    wxWindow* button = wxWindow::FindWindowById(1010, dialog);
    button->SetFocus();
    ASSERT_TRUE(runUntil([&] { return button->HasFocus(); })) << "the button did not get the focus";

    offerPicture(png);
    input.Char('v', wxMOD_CONTROL);
    ASSERT_TRUE(runUntil([&] { return dialog->picture().GetSize() == wxSize(30, 20); })) << log->all();
    EXPECT_EQ(std::string(dialog->picture().GetData(), dialog->picture().GetData() + 30 * 20 * 3),
              std::string(pasted.GetData(), pasted.GetData() + 30 * 20 * 3));
    EXPECT_EQ(text(1056), "60");
    EXPECT_EQ(text(1058), "40.000000");
    EXPECT_TRUE(log->messages.empty()) << log->all();

    const struct {
        const char* what;
        std::function<void()> fill;
        const char* message;
    } refused[] = {
        {"a damaged picture", [&] { offerPicture(png.substr(0, png.size() / 2)); }, "picture pasted as image/png"},
        {"text only", [&] { offer(new wxTextDataObject("12")); }, "no picture"},
    };
    for (const auto& clip : refused) {
        SCOPED_TRACE(clip.what);
        clip.fill();
        log->messages.clear();
        input.Char('v', wxMOD_CONTROL);
        ASSERT_TRUE(runUntil([&] { return !log->messages.empty(); })) << "nothing was said";
        settle();
        EXPECT_EQ(log->messages.size(), 1u) << log->all();
        EXPECT_NE(log->all().find(clip.message), std::string::npos) << log->all();
        EXPECT_EQ(dialog->picture().GetSize(), wxSize(30, 20));
    }

    offer(new wxTextDataObject("77"));
    wxTextCtrl* width = field(1056);
    clickOn(width);
    ASSERT_TRUE(runUntil([&] { return width->HasFocus(); })) << "the width field did not get the focus";
    width->SelectAll();
    log->messages.clear();
    input.Char('v', wxMOD_CONTROL);
    ASSERT_TRUE(runUntil([&] { return text(1056) == "77"; })) << "the field reads " << text(1056);
    settle();
    EXPECT_EQ(dialog->picture().GetSize(), wxSize(30, 20));
    EXPECT_TRUE(log->messages.empty()) << log->all();
}
