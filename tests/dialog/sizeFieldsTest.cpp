// SPDX-License-Identifier: GPL-3.0-or-later
// The four output size fields, driven with SetValue on the real text controls
// so that GTK raises the text events (and the nested ones of each handler's
// own write) exactly as it does for the user.
#include "dialogFixture.h"

#include <wx/image.h>

#include <clocale>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

// The window ids of the four size fields. partnerOf pairs each count with the percent on the same
// axis, and the tests read a percent as count divided by picture size times 100, so 60 on a width
// of 640 is 9.375.
const int widthCountId = 1056;
const int widthPercentId = 1057;
const int heightCountId = 1058;
const int heightPercentId = 1059;

// Holds the four field texts together, so that a whole dialog state can be compared and printed in
// one assertion.
struct sizeTexts {
    std::string widthCount, widthPercent, heightCount, heightPercent;
    // Any id other than the first three falls through to heightPercent.
    std::string& of(int id)
    {
        return id == widthCountId     ? widthCount
               : id == widthPercentId ? widthPercent
               : id == heightCountId  ? heightCount
                                      : heightPercent;
    }
    // Compares all four texts, so an unexpected rewrite of any field fails the assertion.
    bool operator==(const sizeTexts& other) const
    {
        return widthCount == other.widthCount && widthPercent == other.widthPercent &&
               heightCount == other.heightCount && heightPercent == other.heightPercent;
    }
};

// Lets gtest print a failed sizeTexts as four quoted strings, with empty texts still visible as
// "".
std::ostream& operator<<(std::ostream& out, const sizeTexts& t)
{
    return out << "{\"" << t.widthCount << "\", \"" << t.widthPercent << "\", \"" << t.heightCount << "\", \""
               << t.heightPercent << "\"}";
}

// Any id other than the first three yields heightCountId.
int partnerOf(int id)
{
    return id == widthCountId     ? widthPercentId
           : id == widthPercentId ? widthCountId
           : id == heightCountId  ? heightPercentId
                                  : heightCountId;
}

} // namespace

class sizeFieldsTest : public dialogTest {
protected:
    // Reads the live text of each field, in the struct's member order.
    sizeTexts sizes() const
    {
        return {text(widthCountId), text(widthPercentId), text(heightCountId), text(heightPercentId)};
    }

    // A blank picture whose file name carries its size, so 640 by 480 loads as
    // "picture640x480.png".
    void load(int width, int height)
    {
        loadPicture(wxImage(width, height), "picture" + std::to_string(width) + "x" + std::to_string(height) + ".png");
    }

    // Sets the text through the real control, so the text event and any nested event from the
    // handler's own write both run.
    void type(int id, const std::string& value) { field(id)->SetValue(wxString::FromUTF8(value)); }
};

TEST_F(sizeFieldsTest, oneFieldIsReadAndItsPartnerWritten)
{
    // Each row gives a picture size, the field typed into, the text typed and the text its partner
    // must then show. For example, "12px" on a width of 640 reads as 12, which is 12 / 640 * 100 =
    // 1.875. "50,5" reads as 50, so its count is 320. The 29 and 70 rows expect one less than the
    // exact product: 28 of 100 and 6 of 10.
    const struct {
        int width, height;
        int typedInto;
        const char* typed;
        const char* partner;
    } rows[] = {
        {640, 480, widthCountId, "abc", "0.000000"},
        {640, 480, widthCountId, "", "0.000000"},
        {640, 480, widthCountId, "12px", "1.875000"},
        {640, 480, widthCountId, "1e2", "0.156250"},
        {640, 480, widthCountId, "-10", "-1.562500"},
        {640, 480, widthCountId, " +60.9", "9.375000"},
        {640, 480, widthCountId, "4294967296", "335544319.843750"},
        {640, 480, widthCountId, "-4294967296", "-335544320.000000"},
        {640, 480, widthPercentId, "1e2", "640"},
        {640, 480, widthPercentId, "5E+1", "320"},
        {640, 480, widthPercentId, ".5e2", "320"},
        {640, 480, widthPercentId, " +50.5xyz", "323"},
        {640, 480, widthPercentId, "50,5", "320"},
        {640, 480, widthPercentId, "-10", "-64"},
        {640, 480, widthPercentId, "0x1p4", "0"},
        {640, 480, widthPercentId, "inf", "0"},
        {640, 480, widthPercentId, "nan", "0"},
        {640, 480, widthPercentId, "1e999", "2147483647"},
        {640, 480, widthPercentId, "-1e999", "-2147483648"},
        {640, 480, widthPercentId, "1e12", "2147483647"},
        {100, 640, heightCountId, "60", "9.375000"},
        {100, 100, widthPercentId, "29", "28"},
        {100, 100, heightPercentId, "29", "28"},
        {10, 10, widthPercentId, "70", "6"},
        {10, 10, heightPercentId, "70", "6"},
    };
    // Each row opens a fresh dialog, so neither the texts nor the guard carry over from the row
    // before.
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.typedInto) + " <- \"" + r.typed + "\" for " + std::to_string(r.width) + " x " +
                     std::to_string(r.height));
        openDialog();
        load(r.width, r.height);
        // The expectation starts from the texts the load wrote, so the fields of the other axis
        // must stay exactly as loaded.
        sizeTexts expected = sizes();
        type(r.typedInto, r.typed);
        // The field typed into keeps the text as typed; only its partner on
        // the same axis is rewritten.
        expected.of(r.typedInto) = r.typed;
        expected.of(partnerOf(r.typedInto)) = r.partner;
        EXPECT_EQ(sizes(), expected);
        // Zero here shows that the nested event from the partner's write was consumed and did not
        // leave the guard up.
        EXPECT_EQ(dialog->sizeGuard(), 0);
        closeDialog();
    }
}

TEST_F(sizeFieldsTest, theGuardSwallowsOneEventAfterAnEqualText)
{
    // The steps run on one dialog in order, each checking all four texts and the guard. Trace
    // "50." then "50.5": the first leaves the guard at 1, so the second event is swallowed. The
    // count stays "320" and the guard drops to 0, and only "50.50" then yields 323.
    const struct {
        int typedInto;
        const char* typed;
        sizeTexts after;
        int guard;
    } steps[] = {
        {widthCountId, "120", {"120", "18.750000", "45.000000", "9.375000"}, 0},
        // Same percent text, written all the same: the nested event lowers the guard.
        {widthCountId, "120 ", {"120 ", "18.750000", "45.000000", "9.375000"}, 0},
        {widthPercentId, "50", {"320", "50", "45.000000", "9.375000"}, 0},
        {widthPercentId, "50.", {"320", "50.", "45.000000", "9.375000"}, 1},
        {widthPercentId, "50.5", {"320", "50.5", "45.000000", "9.375000"}, 0},
        {widthPercentId, "50.50", {"323", "50.50", "45.000000", "9.375000"}, 0},
        {heightCountId, "90", {"323", "50.50", "90", "18.750000"}, 0},
        {heightCountId, "90.9", {"323", "50.50", "90.9", "18.750000"}, 1},
        // A guard raised on one axis swallows the next event on the other.
        {widthCountId, "100", {"100", "50.50", "90.9", "18.750000"}, 0},
        {heightPercentId, "50", {"100", "50.50", "240", "50"}, 0},
        {heightPercentId, "50.0", {"100", "50.50", "240", "50.0"}, 1},
        {heightCountId, "48", {"100", "50.50", "48", "50.0"}, 0},
        // Setting the same text again still raises the event.
        {heightCountId, "48", {"100", "50.50", "48", "10.000000"}, 0},
        {widthPercentId, "15.625", {"100", "15.625", "48", "10.000000"}, 1},
        {heightPercentId, "25", {"100", "15.625", "48", "25"}, 0},
    };
    openDialog();
    load(640, 480);
    // The load writes 60 and 45 as counts. Both are 9.375 percent of 640 and of 480.
    ASSERT_EQ(sizes(), (sizeTexts{"60", "9.375000", "45.000000", "9.375000"}));
    ASSERT_EQ(dialog->sizeGuard(), 0);
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.typedInto) + " <- \"" + s.typed + "\"");
        type(s.typedInto, s.typed);
        EXPECT_EQ(sizes(), s.after);
        EXPECT_EQ(dialog->sizeGuard(), s.guard);
    }
}

TEST_F(sizeFieldsTest, loadingTheSamePictureTwiceLeavesTheGuardRaised)
{
    openDialog();
    load(640, 480);
    // A handled width count rewrites its percent, here 100 / 640 = 15.625.
    type(widthCountId, "100");
    EXPECT_EQ(sizes(), (sizeTexts{"100", "15.625000", "45.000000", "9.375000"}));

    // The width set is handled, so its percent is recomputed; the height
    // percent already reads the same text, so that set leaves the guard up.
    load(640, 480);
    EXPECT_EQ(sizes(), (sizeTexts{"60", "9.375000", "45.000000", "9.375000"}));
    EXPECT_EQ(dialog->sizeGuard(), 1);

    // This event is the one the raised guard swallows: the percent keeps 9.375000 and the guard
    // returns to 0.
    type(widthCountId, "200");
    EXPECT_EQ(sizes(), (sizeTexts{"200", "9.375000", "45.000000", "9.375000"}));
    EXPECT_EQ(dialog->sizeGuard(), 0);
    // The same text set again is handled, giving 200 / 640 = 31.25.
    type(widthCountId, "200");
    EXPECT_EQ(sizes(), (sizeTexts{"200", "31.250000", "45.000000", "9.375000"}));

    // Raised when a load begins: the load's width set is the one swallowed.
    type(widthPercentId, "31.25");
    ASSERT_EQ(dialog->sizeGuard(), 1);
    load(320, 240);
    // The swallowed width set leaves "31.25" in place, while the height percent becomes 45 / 240 =
    // 18.75.
    EXPECT_EQ(sizes(), (sizeTexts{"60", "31.25", "45.000000", "18.750000"}));
    EXPECT_EQ(dialog->sizeGuard(), 0);
}

TEST_F(sizeFieldsTest, withoutAPictureNothingFollowsATypedSize)
{
    openDialog();
    // With no picture loaded, typing into any field leaves the other three at "0". Typing "0"
    // afterwards restores the start state for the next id.
    for (int id : {widthCountId, widthPercentId, heightCountId, heightPercentId}) {
        SCOPED_TRACE(id);
        type(id, "50");
        sizeTexts expected{"0", "0", "0", "0"};
        expected.of(id) = "50";
        EXPECT_EQ(sizes(), expected);
        EXPECT_EQ(dialog->sizeGuard(), 0);
        type(id, "0");
    }

    // A file that is no picture leaves the dialog without one.
    writeFileBytes(folder + "/broken.png", "not a picture");
    // The load must fail with a logged message, and after it the fields behave as with no picture.
    openImage(folder + "/broken.png");
    EXPECT_FALSE(log->messages.empty()) << "the toolkit reported nothing";
    type(widthCountId, "60");
    EXPECT_EQ(sizes(), (sizeTexts{"60", "0", "0", "0"}));
    EXPECT_EQ(dialog->sizeGuard(), 0);
}

// The user's locale writes numbers with a comma; the fields are read and
// written with the point all the same.
class sizeFieldsCommaLocaleTest : public sizeFieldsTest {
protected:
    // Switches the C locale to German and checks with snprintf that it really writes a decimal
    // comma. This makes a host without that locale fail in SetUp instead of passing under a point
    // locale.
    void SetUp() override
    {
        sizeFieldsTest::SetUp();
        // Copied into a string because the pointer setlocale returns can be overwritten by the
        // next setlocale call.
        previousLocale = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "the de_DE.UTF-8 locale is missing: generate it (scripts/setup.sh test does)";
        char half[8];
        std::snprintf(half, sizeof half, "%.1f", 0.5);
        ASSERT_STREQ(half, "0,5") << "the locale does not write a decimal comma";
    }
    void TearDown() override
    {
        // The locale is restored before the base teardown, so the remaining cleanup runs in the
        // locale the test started with.
        std::setlocale(LC_ALL, previousLocale.c_str());
        sizeFieldsTest::TearDown();
    }

private:
    std::string previousLocale;
};

TEST_F(sizeFieldsCommaLocaleTest, fieldsAreReadAndWrittenWithThePoint)
{
    openDialog();
    load(640, 480);
    EXPECT_EQ(sizes(), (sizeTexts{"60", "9.375000", "45.000000", "9.375000"}));

    const struct {
        int typedInto;
        const char* typed;
        sizeTexts after;
    } steps[] = {
        {widthPercentId, "50.5", {"323", "50.5", "45.000000", "9.375000"}},
        {widthPercentId, "50,5", {"320", "50,5", "45.000000", "9.375000"}},
        {widthCountId, "-10", {"-10", "-1.562500", "45.000000", "9.375000"}},
        {heightCountId, "90", {"-10", "-1.562500", "90", "18.750000"}},
        {heightPercentId, "12.5e1", {"-10", "-1.562500", "600", "12.5e1"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.typedInto) + " <- \"" + s.typed + "\"");
        type(s.typedInto, s.typed);
        EXPECT_EQ(sizes(), s.after);
        EXPECT_EQ(dialog->sizeGuard(), 0);
    }
}
