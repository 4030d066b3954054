// SPDX-License-Identifier: GPL-3.0-or-later
// The application shell: the dialog's frame and its 26 controls as created,
// the first idle pass, creation without side effects, and the About box.
#include "dialogFixture.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/cshelp.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

// What a control shows as its text: a field's or box's value, a label as
// written (mnemonic ampersands included).
std::string shownText(wxWindow* window)
{
    if (auto* entry = dynamic_cast<wxTextCtrl*>(window))
        return utf8(entry->GetValue());
    if (auto* combo = dynamic_cast<wxComboBox*>(window))
        return utf8(combo->GetValue());
    if (auto* slider = dynamic_cast<wxSlider*>(window))
        return std::to_string(slider->GetValue());
    return utf8(window->GetLabel());
}

struct drawnControl {
    int id;
    const char* className;
    int x, y, width, height;
    const char* text; // nullptr: not a text-bearing control
};

// Creation order. The gradient fields are left out of the text column: they
// come from the settings (see settingsTest.cpp).
const drawnControl controlTable[] = {
    {1062, "wxButton", 128, 312, 97, 25, "&Plain-Text Convert"},
    {1061, "wxButton", 232, 312, 97, 25, "&HTML Convert"},
    {1060, "wxButton", 16, 312, 73, 25, "&About"},
    {1059, "wxTextCtrl", 248, 264, 65, 21, "0"},
    {1058, "wxTextCtrl", 248, 232, 65, 21, "0"},
    {1057, "wxTextCtrl", 112, 264, 65, 21, "0"},
    {1056, "wxTextCtrl", 112, 232, 65, 21, "0"},
    {1010, "wxButton", 160, 40, 81, 26, "&Open Image"},
    {1039, "wxButton", 248, 40, 81, 25, "Open &Gradient"},
    {1041, "wxTextCtrl", 248, 88, 81, 21, nullptr},
    {1040, "wxTextCtrl", 160, 88, 81, 21, nullptr},
    {1042, "wxComboBox", 192, 120, 137, 21, "Median Intensity"},
    {1014, "wxSlider", 24, 152, 249, 33, "0"},
    {1044, "wxTextCtrl", 280, 152, 49, 21, "0"},
    {1043, "wxStaticText", 160, 120, 29, 17, "Filter:"},
    {1038, "wxStaticText", 160, 72, 86, 17, "Chosen Gradient:"},
    {1037, "wxStaticText", 320, 272, 12, 17, "%"},
    {1036, "wxStaticText", 185, 267, 43, 17, "Perc. by"},
    {1035, "wxStaticText", 320, 232, 16, 17, "Px"},
    {1034, "wxStaticText", 184, 233, 48, 17, "Pixels by "},
    {1033, "wxStaticText", 32, 234, 70, 17, "Scale to size: "},
    {1030, "wxTextCtrl", -168, 272, 73, 21, "#&*"},
    {1021, "wxStaticBox", 8, 208, 337, 145, "Convert"},
    {1015, "wxComboBox", 176, -64, 161, 22, "Lower Intensity Cutoff"},
    {1012, "wxStaticBitmap", 34, 30, 114, 114, nullptr},
    {1008, "wxStaticBox", 8, 8, 337, 193, "Image Select / Preformat"},
};

bool isStaticText(const drawnControl& drawn) { return std::string(drawn.className) == "wxStaticText"; }

// Records every event that could reach one of the dialog's handlers.
class handlerEventRecorder : public wxEventFilter {
public:
    std::vector<std::string> seen;

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        const char* name = nullptr;
        if (type == wxEVT_TEXT)
            name = "text";
        else if (type == wxEVT_COMBOBOX)
            name = "combobox";
        else if (type == wxEVT_SLIDER)
            name = "slider";
        else if (type == wxEVT_BUTTON)
            name = "button";
        else if (type == wxEVT_UPDATE_UI)
            name = "update-ui";
        else if (type == wxEVT_CLOSE_WINDOW)
            name = "close";
        if (name)
            seen.push_back(std::string(name) + " from " + std::to_string(event.GetId()));
        return Event_Skip;
    }
};

} // namespace

class shellTest : public dialogTest {
protected:
    // The dialog as the application builds it, not yet shown: showing it
    // already sends the update-UI events (wxDialog's InitDialog), and
    // openDialog's yield runs an idle pass.
    mainDialogBox* createDialog()
    {
        dialog = new mainDialogBox(nullptr);
        wxTheApp->SetTopWindow(dialog);
        return dialog;
    }
};

TEST_F(shellTest, controlsAreCreatedAsDrawn)
{
    createDialog();
    for (const drawnControl& drawn : controlTable) {
        SCOPED_TRACE("control " + std::to_string(drawn.id));
        wxWindow* window = wxWindow::FindWindowById(drawn.id, dialog);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetParent(), dialog);
        EXPECT_EQ(utf8(window->GetClassInfo()->GetClassName()), drawn.className);
        EXPECT_EQ(window->GetPosition(), wxPoint(drawn.x, drawn.y));
        const wxSize size = window->GetSize();
        if (isStaticText(drawn)) {
            // A label may take its best width where the drawn one cuts it.
            EXPECT_GE(size.x, drawn.width);
            EXPECT_GE(size.y, drawn.height);
        } else {
            EXPECT_EQ(size, wxSize(drawn.width, drawn.height));
        }
        if (drawn.text) {
            EXPECT_EQ(shownText(window), drawn.text);
        }
        EXPECT_TRUE(window->IsShown());
        EXPECT_TRUE(window->IsEnabled()) << "a disabled thumbnail is drawn faded";
    }
    // Exactly these children, in creation order.
    const wxWindowList& children = dialog->GetChildren();
    std::vector<int> ids;
    for (wxWindow* child : children)
        if (!child->IsTopLevel())
            ids.push_back(child->GetId());
    std::vector<int> expected;
    for (const drawnControl& drawn : controlTable)
        expected.push_back(drawn.id);
    EXPECT_EQ(ids, expected);
}

TEST_F(shellTest, comboBoxesSliderAndThumbnailAsCreated)
{
    createDialog();

    auto* filter = control<wxComboBox>(1042);
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->HasFlag(wxCB_READONLY));
    ASSERT_EQ(filter->GetCount(), 3u);
    EXPECT_EQ(filter->GetString(0), "Lower Intensity Cutoff");
    EXPECT_EQ(filter->GetString(1), "Median Intensity");
    EXPECT_EQ(filter->GetString(2), "Upper Intensity Cutoff");
    EXPECT_EQ(filter->GetSelection(), 1);

    // Sorted, so the value is the second item here too.
    auto* spare = control<wxComboBox>(1015);
    ASSERT_NE(spare, nullptr);
    ASSERT_EQ(spare->GetCount(), 3u);
    EXPECT_EQ(spare->GetString(0), "Higher Intensity Cutoff");
    EXPECT_EQ(spare->GetString(1), "Lower Intensity Cutoff");
    EXPECT_EQ(spare->GetString(2), "Median Intensity");
    EXPECT_EQ(spare->GetSelection(), 1);
    EXPECT_EQ(spare->GetFont().GetPointSize(), 8);

    auto* slider = control<wxSlider>(1014);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMin(), 0);
    EXPECT_EQ(slider->GetMax(), 256); // 257 positions
    EXPECT_TRUE(slider->HasFlag(wxSL_HORIZONTAL));

    auto* thumbnail = control<wxStaticBitmap>(1012);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetBitmap().GetSize(), wxSize(100, 108)) << "the placeholder";
    EXPECT_TRUE(thumbnail->IsEnabled());
}

TEST_F(shellTest, tooltipsAndHelpTexts)
{
    // Help texts are kept only by a help provider; the program installs none,
    // so give the dialog one to read them back.
    wxHelpProvider* previous = wxHelpProvider::Set(new wxSimpleHelpProvider);
    createDialog();

    struct hint {
        int id;
        const char* tooltip;
        const char* help;
    };
    const hint hints[] = {
        {1010, "Open an Image to Convert", "Select the image to convert"},
        {1014, "Select the cutoff / median with this slider.", ""},
        {1012, "", "click on 'Open Image' to change this image"},
        {1062, "", ""},
        {1056, "", ""},
    };
    for (const hint& h : hints) {
        SCOPED_TRACE("control " + std::to_string(h.id));
        wxWindow* window = wxWindow::FindWindowById(h.id, dialog);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(utf8(window->GetToolTipText()), h.tooltip);
        EXPECT_EQ(utf8(window->GetHelpText()), h.help);
    }

    closeDialog();
    delete wxHelpProvider::Set(previous);
}

TEST_F(shellTest, spareControlsLieOutsideTheClientArea)
{
    openDialog();
    const wxRect client(dialog->GetClientSize());
    for (int id : {1030, 1015}) {
        SCOPED_TRACE("control " + std::to_string(id));
        wxWindow* spare = wxWindow::FindWindowById(id, dialog);
        ASSERT_NE(spare, nullptr);
        EXPECT_FALSE(spare->GetRect().Intersects(client)) << "rect " << spare->GetRect().x << "," << spare->GetRect().y;
    }
    // Everything else lies inside it.
    for (const drawnControl& drawn : controlTable) {
        if (drawn.id == 1030 || drawn.id == 1015)
            continue;
        SCOPED_TRACE("control " + std::to_string(drawn.id));
        EXPECT_TRUE(client.Contains(wxWindow::FindWindowById(drawn.id, dialog)->GetRect()));
    }
}

// Measured on the shown dialog, where the labels have their real font.
TEST_F(shellTest, labelsReadInFullAndOverlapNothing)
{
    openDialog();
    for (const drawnControl& label : controlTable) {
        if (!isStaticText(label))
            continue;
        SCOPED_TRACE("label " + std::to_string(label.id));
        auto* window = control<wxStaticText>(label.id);
        ASSERT_NE(window, nullptr);
        const wxRect area = window->GetRect();
        const wxSize textSize = window->GetTextExtent(window->GetLabelText().Strip(wxString::trailing));
        EXPECT_GE(area.width, textSize.x) << "the text is cut";
        // Its best width where the drawn one is too narrow, not more.
        EXPECT_LE(area.width, std::max(label.width, window->GetBestSize().x + 1));

        // The text, centred in the label's height, runs into no other control
        // (the frames hold the labels).
        const wxRect text(area.x, area.y + (area.height - textSize.y) / 2, textSize.x, textSize.y);
        for (const drawnControl& other : controlTable) {
            if (other.id == label.id || std::string(other.className) == "wxStaticBox")
                continue;
            EXPECT_FALSE(text.Intersects(wxWindow::FindWindowById(other.id, dialog)->GetRect()))
                << "runs into control " << other.id;
        }
    }
}

TEST_F(shellTest, buttonLabelsFitTheirButtons)
{
    openDialog();
    for (int id : {1062, 1061, 1060, 1010, 1039}) {
        auto* button = control<wxButton>(id);
        ASSERT_NE(button, nullptr);
        // Inside the one-pixel frame of the button.
        const int needed = button->GetTextExtent(button->GetLabelText()).x;
        EXPECT_LE(needed, button->GetSize().x - 2)
            << "label of " << id << " \"" << utf8(button->GetLabelText()) << "\" needs " << needed;
    }
}

TEST_F(shellTest, frameTitleIconAndStyle)
{
    openDialog();
    EXPECT_EQ(dialog->GetId(), 1);
    EXPECT_EQ(utf8(dialog->GetTitle()), "Brevant Tessarine V. 2.0.1");

    const long style = dialog->GetWindowStyleFlag();
    for (long wanted :
         {long(wxCAPTION), long(wxSYSTEM_MENU), long(wxMINIMIZE_BOX), long(wxCLOSE_BOX), long(wxDIALOG_NO_PARENT)})
        EXPECT_TRUE(style & wanted) << "missing style " << wanted;
    EXPECT_FALSE(style & wxRESIZE_BORDER);
    EXPECT_FALSE(style & wxMAXIMIZE_BOX);

    // 358 x 399 as drawn, grown only where the decorations leave the frames
    // less than 345 x 353.
    const wxSize outer = dialog->GetSize();
    const wxSize client = dialog->GetClientSize();
    EXPECT_GE(client.x, 345);
    EXPECT_GE(client.y, 353);
    if (outer.x > 358) {
        EXPECT_EQ(client.x, 345);
    } else {
        EXPECT_EQ(outer.x, 358);
    }
    if (outer.y > 399) {
        EXPECT_EQ(client.y, 353);
    } else {
        EXPECT_EQ(outer.y, 399);
    }

    // Centred on the screen.
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const wxRect frame = dialog->GetScreenRect();
    EXPECT_NEAR(frame.x + frame.width / 2, screen.x + screen.width / 2, 2);
    EXPECT_NEAR(frame.y + frame.height / 2, screen.y + screen.height / 2, 2);

    // The 16 x 16 arch: maroon on the left, black on the right, transparent
    // round it.
    ASSERT_EQ(dialog->GetIcons().GetIconCount(), 1u);
    const wxIcon icon = dialog->GetIcons().GetIconByIndex(0);
    ASSERT_TRUE(icon.IsOk());
    ASSERT_EQ(icon.GetSize(), wxSize(16, 16));
    wxBitmap iconBitmap;
    iconBitmap.CopyFromIcon(icon);
    const wxImage pixels = iconBitmap.ConvertToImage();
    ASSERT_TRUE(pixels.HasAlpha() || pixels.HasMask());
    auto colourAt = [&](int x, int y) {
        return wxColour(pixels.GetRed(x, y), pixels.GetGreen(x, y), pixels.GetBlue(x, y));
    };
    auto transparentAt = [&](int x, int y) {
        return pixels.HasAlpha() ? pixels.GetAlpha(x, y) == 0 : pixels.IsTransparent(x, y);
    };
    EXPECT_EQ(colourAt(6, 2), wxColour(0x80, 0, 0));
    EXPECT_EQ(colourAt(2, 13), wxColour(0x80, 0, 0));
    EXPECT_EQ(colourAt(9, 2), wxColour(0, 0, 0));
    EXPECT_EQ(colourAt(13, 13), wxColour(0, 0, 0));
    EXPECT_FALSE(transparentAt(6, 2));
    EXPECT_TRUE(transparentAt(0, 0));
    EXPECT_TRUE(transparentAt(7, 8)) << "inside the arch";
    EXPECT_TRUE(transparentAt(8, 15));
}

TEST_F(shellTest, firstIdlePassMovesTheSliderToTheMedian)
{
    createDialog();
    auto* slider = control<wxSlider>(1014);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetValue(), 0);
    EXPECT_EQ(text(1044), "0");
    EXPECT_EQ(dialog->cutoffs().lower, 0);
    EXPECT_EQ(dialog->cutoffs().median, 100);
    EXPECT_EQ(dialog->cutoffs().upper, 256);

    // The median refuses the slider's 0 and pulls the slider back to itself.
    dialog->Show(true);
    idle();
    EXPECT_EQ(slider->GetValue(), 100);
    EXPECT_EQ(text(1044), "100");
    EXPECT_EQ(dialog->cutoffs().lower, 0);
    EXPECT_EQ(dialog->cutoffs().median, 100);
    EXPECT_EQ(dialog->cutoffs().upper, 256);

    // At rest from then on.
    idle();
    EXPECT_EQ(slider->GetValue(), 100);
    EXPECT_EQ(text(1044), "100");
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(shellTest, noHandlerRunsWhileTheControlsAreCreated)
{
    handlerEventRecorder recorder;
    wxEvtHandler::AddFilter(&recorder);
    dialog = new mainDialogBox(nullptr);
    wxEvtHandler::RemoveFilter(&recorder);

    std::string seen;
    for (const std::string& event : recorder.seen)
        seen += event + "\n";
    EXPECT_TRUE(recorder.seen.empty()) << seen;

    // What those handlers would have touched is as created.
    EXPECT_EQ(dialog->sizeGuard(), 0);
    for (int id : {1056, 1057, 1058, 1059, 1044})
        EXPECT_EQ(text(id), "0") << "field " << id;
    EXPECT_EQ(control<wxSlider>(1014)->GetValue(), 0);
    EXPECT_FALSE(dialog->picture().IsOk());
}

// The About box, answered by the test: it records what the box showed.
struct aboutSeen {
    bool shown = false;
    wxString message;
    wxString caption;
    long style = 0;
};

class expectAboutBox : public wxExpectModalBase<wxMessageDialog, expectAboutBox> {
public:
    explicit expectAboutBox(aboutSeen* record) : seen(record) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        seen->shown = true;
        seen->message = box->GetMessage();
        seen->caption = box->GetCaption();
        seen->style = box->GetMessageDialogStyle();
        return wxID_OK;
    }

private:
    aboutSeen* seen;
};

TEST_F(shellTest, aboutBoxIsAnEmptyMessageWithOk)
{
    openDialog();
    aboutSeen seen;
    wxTEST_DIALOG(click(1060), expectAboutBox(&seen));
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(utf8(seen.message), "");
    EXPECT_EQ(utf8(seen.caption), "Message");
    EXPECT_TRUE(seen.style & wxOK);
    EXPECT_FALSE(seen.style & wxCANCEL);
    EXPECT_FALSE(seen.style & wxYES_NO);
    EXPECT_TRUE(seen.style & wxCENTRE);
    // Nothing else changes.
    EXPECT_TRUE(log->messages.empty()) << log->all();
    EXPECT_EQ(text(1056), "0");
}

// No window is left to keep the event loop running, and the settings are
// written on the way out.
TEST_F(shellTest, closingDeletesTheDialogAndSavesTheSettings)
{
    openDialog();
    closeDialog();
    EXPECT_TRUE(wxTopLevelWindows.empty());
    EXPECT_EQ(configText(), "LightGradient=*+~-. \nDarkGradient=#RP&$\n");
    EXPECT_TRUE(log->messages.empty()) << log->all();
}
