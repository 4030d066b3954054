// SPDX-License-Identifier: GPL-3.0-or-later
// The cutoff slider, its value field, the filter box and the live preview,
// driven through the real controls: the slider is moved with SetValue and the
// update-UI pass of a real idle cycle decides whether the value is taken.
#include "dialogFixture.h"

#include <wx/bitmap.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/statbmp.h>

#include <ostream>
#include <string>
#include <vector>

// Named, not anonymous: the dialog tests are compiled in batches, and the
// colours and labels here must not meet the other files' of the same names.
namespace cutoffSlider {

const char* const lowerText = "Lower Intensity Cutoff";
const char* const medianText = "Median Intensity";
const char* const upperText = "Upper Intensity Cutoff";

struct colour {
    int red, green, blue;
    bool operator==(const colour& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

std::ostream& operator<<(std::ostream& out, const colour& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// Threshold intensities: red 73, blue 153, green 28, black 0, and this blue
// sits exactly on the median a load sets (100).
const colour red{255, 0, 0};
const colour blue{0, 0, 255};
const colour green{0, 255, 0};
const colour black{0, 0, 0};
const colour white{255, 255, 255};
const colour blueAtMedian{0, 0, 167};

// Vertical stripes of 30 x 30 pixels; the stretch to 114 x 114 keeps them pure.
wxImage stripes(const std::vector<colour>& colours)
{
    wxImage image(int(colours.size()) * 30, 30);
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y) {
            const colour& c = colours[std::size_t(x / 30)];
            image.SetRGB(x, y, (unsigned char)c.red, (unsigned char)c.green, (unsigned char)c.blue);
        }
    return image;
}

// The middle of stripe `index` of `count` in the 114 x 114 preview.
colour stripeIn(const wxImage& preview, int index, int count)
{
    const int x = (2 * index + 1) * preview.GetWidth() / (2 * count);
    const int y = preview.GetHeight() / 2;
    return {preview.GetRed(x, y), preview.GetGreen(x, y), preview.GetBlue(x, y)};
}

class cutoffSliderTest : public dialogTest {
protected:
    wxSlider* slider() const { return control<wxSlider>(1014); }
    wxStaticBitmap* previewControl() const { return control<wxStaticBitmap>(1012); }
    wxBitmap preview() const { return previewControl()->GetBitmap(); }
    wxImage previewPixels() const { return preview().ConvertToImage(); }
    cutoffSet cutoffs() const { return dialog->cutoffs(); }

    // A user's pick in the read-only box: GTK raises nothing for a selection
    // made from code, and one text event for a pick (realInputTest checks
    // that on real input), so the pick's event is sent here.
    void pickFilter(const std::string& name)
    {
        wxComboBox* box = control<wxComboBox>(1042);
        ASSERT_TRUE(box->SetStringSelection(name)) << name;
        wxCommandEvent picked(wxEVT_TEXT, 1042);
        picked.SetEventObject(box);
        picked.SetString(name);
        box->GetEventHandler()->ProcessEvent(picked);
    }

    void moveSlider(int value)
    {
        slider()->SetValue(value);
        idle();
    }

    void expectCutoffs(int lower, int median, int upper)
    {
        const cutoffSet now = cutoffs();
        EXPECT_EQ(now.lower, lower);
        EXPECT_EQ(now.median, median);
        EXPECT_EQ(now.upper, upper);
    }
};

TEST_F(cutoffSliderTest, everyIdlePassWritesTheSliderValueIntoTheField)
{
    openDialog();
    int passes = 0;
    slider()->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& event) {
        ++passes;
        event.Skip();
    });

    // Without a change of the text no event reaches the handlers, so only the
    // update-UI pass can put the number back.
    field(1044)->ChangeValue("junk");
    idle();
    EXPECT_GE(passes, 1) << "the idle pass did not reach the slider";
    EXPECT_EQ(text(1044), std::to_string(slider()->GetValue()));

    const std::string before = text(1044);
    slider()->SetValue(42);
    EXPECT_EQ(text(1044), before) << "only the idle pass writes the field";
    idle();
    EXPECT_EQ(text(1044), "42");
    EXPECT_EQ(slider()->GetValue(), 42);
}

TEST_F(cutoffSliderTest, beforeALoadCutoffsMoveButThePlaceholderStays)
{
    openDialog();
    // The first pass refused the slider's 0 for the median of 100.
    EXPECT_EQ(slider()->GetValue(), 100);
    EXPECT_EQ(text(1044), "100");
    expectCutoffs(0, 100, 256);

    const wxBitmap placeholder = preview();
    moveSlider(50);
    expectCutoffs(0, 50, 256);
    moveSlider(0);
    EXPECT_EQ(slider()->GetValue(), 50);
    expectCutoffs(0, 50, 256);

    EXPECT_TRUE(preview().IsSameAs(placeholder)) << "rendered without a picture";
    EXPECT_EQ(preview().GetWidth(), 100);
    EXPECT_EQ(preview().GetHeight(), 108);
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(cutoffSliderTest, sliderValuesAreTakenOrRefusedByTheNamedCutoff)
{
    struct row {
        const char* filter;
        int value;
        bool taken;
        cutoffSet after;
    };
    const row rows[] = {
        {medianText, 0, false, {0, 100, 256}},   {medianText, 1, true, {0, 1, 256}},
        {medianText, 256, false, {0, 100, 256}}, {medianText, 255, true, {0, 255, 256}},
        {lowerText, 100, false, {0, 100, 256}},  {lowerText, 99, true, {99, 100, 256}},
        {upperText, 100, false, {0, 100, 256}},  {upperText, 101, true, {0, 100, 101}},
    };
    openDialog();
    const wxImage picture = stripes({red, blue});
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.filter) + " <- " + std::to_string(r.value));
        pickFilter(r.filter);
        // Each load puts the cutoffs back to 0, 100, 256.
        loadPicture(picture);
        idle();
        const int before = slider()->GetValue();
        const wxBitmap shown = preview();

        moveSlider(r.value);
        EXPECT_EQ(slider()->GetValue(), r.taken ? r.value : before);
        expectCutoffs(r.after.lower, r.after.median, r.after.upper);
        // The field was written before the test, so a refused value shows
        // until the pass after.
        EXPECT_EQ(text(1044), std::to_string(r.value));
        EXPECT_FALSE(preview().IsSameAs(shown)) << "the pass counted as a change but rendered nothing";

        idle();
        EXPECT_EQ(text(1044), std::to_string(slider()->GetValue()));
        expectCutoffs(r.after.lower, r.after.median, r.after.upper);
    }
}

TEST_F(cutoffSliderTest, aLoadShowsThePlainThumbnailUntilACutoffChanges)
{
    openDialog();
    loadPicture(stripes({blueAtMedian, red}));
    const wxBitmap thumbnail = preview();
    EXPECT_EQ(thumbnail.GetWidth(), 114);
    EXPECT_EQ(thumbnail.GetHeight(), 114);
    for (int pass = 0; pass < 3; ++pass)
        idle();
    EXPECT_TRUE(preview().IsSameAs(thumbnail)) << "an idle pass without a change rendered";
    // A render with the median at 100 would invert this stripe.
    EXPECT_EQ(stripeIn(previewPixels(), 0, 2), blueAtMedian);

    // Refused: the cutoffs stay as they were, yet the pass renders them.
    moveSlider(0);
    EXPECT_EQ(slider()->GetValue(), 100);
    EXPECT_EQ(stripeIn(previewPixels(), 0, 2), (colour{255, 255, 88}));
    EXPECT_EQ(stripeIn(previewPixels(), 1, 2), red);

    const wxBitmap rendered = preview();
    idle();
    EXPECT_TRUE(preview().IsSameAs(rendered)) << "the pass after a render rendered again";
}

TEST_F(cutoffSliderTest, switchingTheFilterMovesTheSliderAndRendersNothing)
{
    openDialog();
    loadPicture(stripes({red, blue}));
    pickFilter(lowerText);
    idle();
    moveSlider(20);
    pickFilter(upperText);
    idle();
    moveSlider(200);
    expectCutoffs(20, 100, 200);

    const struct {
        const char* filter;
        int slider;
    } picks[] = {{lowerText, 20}, {medianText, 100}, {upperText, 200}, {lowerText, 20}};
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.filter);
        const wxBitmap shown = preview();
        const std::string fieldBefore = text(1044);
        pickFilter(pick.filter);
        EXPECT_EQ(slider()->GetValue(), pick.slider);
        EXPECT_EQ(text(1044), fieldBefore) << "the pick must leave the field to the next pass";
        idle();
        EXPECT_EQ(text(1044), std::to_string(pick.slider));
        expectCutoffs(20, 100, 200);
        EXPECT_TRUE(preview().IsSameAs(shown)) << "switching the filter rendered";
    }
}

TEST_F(cutoffSliderTest, previewBlackensWhitensAndInvertsByStrictTests)
{
    struct row {
        const char* filter;
        int value;
        colour red, blue, green, black;
    };
    const row rows[] = {
        {lowerText, 80, black, blue, black, black},
        {lowerText, 73, red, blue, black, black}, // red sits on the lower cutoff
        {lowerText, 28, red, blue, green, black}, // green sits on the lower cutoff
        {upperText, 150, red, white, green, black},
        {upperText, 153, red, blue, green, black}, // blue sits on the upper cutoff
        {medianText, 28, red, blue, {255, 0, 255}, black},
        {medianText, 73, {0, 255, 255}, blue, green, black},
        {medianText, 153, red, {255, 255, 0}, green, black},
    };
    openDialog();
    const wxImage picture = stripes({red, blue, green, black});
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.filter) + " at " + std::to_string(r.value));
        pickFilter(r.filter);
        loadPicture(picture);
        moveSlider(r.value);
        ASSERT_EQ(slider()->GetValue(), r.value) << "the value was refused";

        const wxImage shown = previewPixels();
        ASSERT_EQ(shown.GetWidth(), 114);
        ASSERT_EQ(shown.GetHeight(), 114);
        EXPECT_EQ(stripeIn(shown, 0, 4), r.red);
        EXPECT_EQ(stripeIn(shown, 1, 4), r.blue);
        EXPECT_EQ(stripeIn(shown, 2, 4), r.green);
        EXPECT_EQ(stripeIn(shown, 3, 4), r.black);
    }
}

TEST_F(cutoffSliderTest, valueFieldMovesTheSliderAtOnce)
{
    const struct {
        const char* text;
        int slider;
    } rows[] = {
        {"-5", 0},
        {"abc", 0},
        {"", 0},
        {"12px", 12},
        {"  42", 42},
        {"+7", 7},
        {"300", 256},
        {"4294967296", 256}, // 0 if cut to 32 bits before the slider's range
        {"4294967297", 256},
        {"99999999999999999999", 256},
        {"-4294967296", 0},
    };
    openDialog();
    loadPicture(stripes({red}));
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string("\"") + r.text + "\"");
        slider()->SetValue(77);
        field(1044)->SetValue(r.text);
        EXPECT_EQ(slider()->GetValue(), r.slider);
        EXPECT_EQ(text(1044), r.text);
    }
    expectCutoffs(0, 100, 256);
}

TEST_F(cutoffSliderTest, valueFieldBeyondTheSliderIsTakenAsItsEnd)
{
    openDialog();
    pickFilter(upperText);
    loadPicture(stripes({red}));
    moveSlider(200);
    expectCutoffs(0, 100, 200);

    field(1044)->SetValue("300");
    EXPECT_EQ(slider()->GetValue(), 256);
    EXPECT_EQ(text(1044), "300");
    idle();
    expectCutoffs(0, 100, 256);
    EXPECT_EQ(text(1044), "256");
}

TEST_F(cutoffSliderTest, refusedValueFromTheFieldIsPutBackOnePassLater)
{
    openDialog();
    loadPicture(stripes({red}));
    idle();

    field(1044)->SetValue("0");
    EXPECT_EQ(slider()->GetValue(), 0);
    idle();
    EXPECT_EQ(slider()->GetValue(), 100);
    EXPECT_EQ(text(1044), "0");
    idle();
    EXPECT_EQ(text(1044), "100");
    expectCutoffs(0, 100, 256);
}

} // namespace cutoffSlider
