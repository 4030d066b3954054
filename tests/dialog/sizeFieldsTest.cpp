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

const int widthCount = 1056;
const int widthPercent = 1057;
const int heightCount = 1058;
const int heightPercent = 1059;

struct sizeTexts {
    std::string widthCount, widthPercent, heightCount, heightPercent;
    bool operator==(const sizeTexts& other) const
    {
        return widthCount == other.widthCount && widthPercent == other.widthPercent &&
               heightCount == other.heightCount && heightPercent == other.heightPercent;
    }
};

std::ostream& operator<<(std::ostream& out, const sizeTexts& t)
{
    return out << "{\"" << t.widthCount << "\", \"" << t.widthPercent << "\", \"" << t.heightCount << "\", \""
               << t.heightPercent << "\"}";
}

} // namespace

class sizeFieldsTest : public dialogTest {
protected:
    sizeTexts sizes() const { return {text(widthCount), text(widthPercent), text(heightCount), text(heightPercent)}; }

    void load(int width, int height)
    {
        loadPicture(wxImage(width, height), "picture" + std::to_string(width) + "x" + std::to_string(height) + ".png");
    }

    void type(int id, const std::string& value) { field(id)->SetValue(wxString::FromUTF8(value)); }
};

TEST_F(sizeFieldsTest, aLoadFillsTheCountsAndItsNestedEventsThePercents)
{
    const struct {
        int width, height;
        sizeTexts after;
    } rows[] = {
        {640, 480, {"60", "9.375000", "45.000000", "9.375000"}},
        {800, 600, {"60", "7.500000", "45.000002", "7.500000"}},
        {100, 100, {"60", "60.000000", "60.000002", "60.000000"}},
        {7, 10, {"60", "857.142857", "85.714283", "850.000000"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
        openDialog();
        load(r.width, r.height);
        EXPECT_EQ(sizes(), r.after);
        EXPECT_EQ(dialog->sizeGuard(), 0);
        closeDialog();
    }
}

TEST_F(sizeFieldsTest, oneFieldIsReadAndItsPartnerWritten)
{
    const struct {
        int width, height;
        int typedInto;
        const char* typed;
        const char* partner;
    } rows[] = {
        {640, 480, widthCount, "abc", "0.000000"},
        {640, 480, widthCount, "", "0.000000"},
        {640, 480, widthCount, "12px", "1.875000"},
        {640, 480, widthCount, "1e2", "0.156250"},
        {640, 480, widthCount, "-10", "-1.562500"},
        {640, 480, widthCount, " +60.9", "9.375000"},
        {640, 480, widthCount, "4294967296", "335544319.843750"},
        {640, 480, widthCount, "-4294967296", "-335544320.000000"},
        {640, 480, widthPercent, "1e2", "640"},
        {640, 480, widthPercent, "5E+1", "320"},
        {640, 480, widthPercent, ".5e2", "320"},
        {640, 480, widthPercent, " +50.5xyz", "323"},
        {640, 480, widthPercent, "50,5", "320"},
        {640, 480, widthPercent, "-10", "-64"},
        {640, 480, widthPercent, "0x1p4", "0"},
        {640, 480, widthPercent, "inf", "0"},
        {640, 480, widthPercent, "nan", "0"},
        {640, 480, widthPercent, "1e999", "2147483647"},
        {640, 480, widthPercent, "-1e999", "-2147483648"},
        {640, 480, widthPercent, "1e12", "2147483647"},
        {100, 640, heightCount, "60", "9.375000"},
        {100, 100, widthPercent, "29", "28"},
        {100, 100, heightPercent, "29", "28"},
        {10, 10, widthPercent, "70", "6"},
        {10, 10, heightPercent, "70", "6"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.typedInto) + " <- \"" + r.typed + "\" for " + std::to_string(r.width) + " x " +
                     std::to_string(r.height));
        openDialog();
        load(r.width, r.height);
        sizeTexts expected = sizes();
        type(r.typedInto, r.typed);
        // The field typed into keeps the text as typed; only its partner on
        // the same axis is rewritten.
        switch (r.typedInto) {
        case widthCount:
            expected.widthCount = r.typed;
            expected.widthPercent = r.partner;
            break;
        case widthPercent:
            expected.widthPercent = r.typed;
            expected.widthCount = r.partner;
            break;
        case heightCount:
            expected.heightCount = r.typed;
            expected.heightPercent = r.partner;
            break;
        default:
            expected.heightPercent = r.typed;
            expected.heightCount = r.partner;
            break;
        }
        EXPECT_EQ(sizes(), expected);
        EXPECT_EQ(dialog->sizeGuard(), 0);
        closeDialog();
    }
}

TEST_F(sizeFieldsTest, theGuardSwallowsOneEventAfterAnEqualText)
{
    const struct {
        int typedInto;
        const char* typed;
        sizeTexts after;
        int guard;
    } steps[] = {
        {widthCount, "120", {"120", "18.750000", "45.000000", "9.375000"}, 0},
        // Same percent text, written all the same: the nested event lowers the guard.
        {widthCount, "120 ", {"120 ", "18.750000", "45.000000", "9.375000"}, 0},
        {widthPercent, "50", {"320", "50", "45.000000", "9.375000"}, 0},
        {widthPercent, "50.", {"320", "50.", "45.000000", "9.375000"}, 1},
        {widthPercent, "50.5", {"320", "50.5", "45.000000", "9.375000"}, 0},
        {widthPercent, "50.50", {"323", "50.50", "45.000000", "9.375000"}, 0},
        {heightCount, "90", {"323", "50.50", "90", "18.750000"}, 0},
        {heightCount, "90.9", {"323", "50.50", "90.9", "18.750000"}, 1},
        // A guard raised on one axis swallows the next event on the other.
        {widthCount, "100", {"100", "50.50", "90.9", "18.750000"}, 0},
        {heightPercent, "50", {"100", "50.50", "240", "50"}, 0},
        {heightPercent, "50.0", {"100", "50.50", "240", "50.0"}, 1},
        {heightCount, "48", {"100", "50.50", "48", "50.0"}, 0},
        // Setting the same text again still raises the event.
        {heightCount, "48", {"100", "50.50", "48", "10.000000"}, 0},
        {widthPercent, "15.625", {"100", "15.625", "48", "10.000000"}, 1},
        {heightPercent, "25", {"100", "15.625", "48", "25"}, 0},
    };
    openDialog();
    load(640, 480);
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
    type(widthCount, "100");
    EXPECT_EQ(sizes(), (sizeTexts{"100", "15.625000", "45.000000", "9.375000"}));

    // The width set is handled, so its percent is recomputed; the height
    // percent already reads the same text, so that set leaves the guard up.
    load(640, 480);
    EXPECT_EQ(sizes(), (sizeTexts{"60", "9.375000", "45.000000", "9.375000"}));
    EXPECT_EQ(dialog->sizeGuard(), 1);

    type(widthCount, "200");
    EXPECT_EQ(sizes(), (sizeTexts{"200", "9.375000", "45.000000", "9.375000"}));
    EXPECT_EQ(dialog->sizeGuard(), 0);
    type(widthCount, "200");
    EXPECT_EQ(sizes(), (sizeTexts{"200", "31.250000", "45.000000", "9.375000"}));

    // Raised when a load begins: the load's width set is the one swallowed.
    type(widthPercent, "31.25");
    ASSERT_EQ(dialog->sizeGuard(), 1);
    load(320, 240);
    EXPECT_EQ(sizes(), (sizeTexts{"60", "31.25", "45.000000", "18.750000"}));
    EXPECT_EQ(dialog->sizeGuard(), 0);
}

TEST_F(sizeFieldsTest, withoutAPictureNothingFollowsATypedSize)
{
    openDialog();
    for (int id : {widthCount, widthPercent, heightCount, heightPercent}) {
        SCOPED_TRACE(id);
        type(id, "50");
        sizeTexts expected{"0", "0", "0", "0"};
        (id == widthCount      ? expected.widthCount
         : id == widthPercent ? expected.widthPercent
         : id == heightCount  ? expected.heightCount
                              : expected.heightPercent) = "50";
        EXPECT_EQ(sizes(), expected);
        EXPECT_EQ(dialog->sizeGuard(), 0);
        type(id, "0");
    }

    // A file that is no picture leaves the dialog without one.
    writeFileBytes(folder + "/broken.png", "not a picture");
    openImage(folder + "/broken.png");
    EXPECT_FALSE(log->messages.empty()) << "the toolkit reported nothing";
    type(widthCount, "60");
    EXPECT_EQ(sizes(), (sizeTexts{"60", "0", "0", "0"}));
    EXPECT_EQ(dialog->sizeGuard(), 0);
}

// The user's locale writes numbers with a comma; the fields are read and
// written with the point all the same.
class sizeFieldsCommaLocaleTest : public sizeFieldsTest {
protected:
    void SetUp() override
    {
        sizeFieldsTest::SetUp();
        previousLocale = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "the de_DE.UTF-8 locale is missing: generate it (scripts/setup.sh test does)";
        char half[8];
        std::snprintf(half, sizeof half, "%.1f", 0.5);
        ASSERT_STREQ(half, "0,5") << "the locale does not write a decimal comma";
    }
    void TearDown() override
    {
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
        {widthPercent, "50.5", {"323", "50.5", "45.000000", "9.375000"}},
        {widthPercent, "50,5", {"320", "50,5", "45.000000", "9.375000"}},
        {widthCount, "-10", {"-10", "-1.562500", "45.000000", "9.375000"}},
        {heightCount, "90", {"-10", "-1.562500", "90", "18.750000"}},
        {heightPercent, "12.5e1", {"-10", "-1.562500", "600", "12.5e1"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.typedInto) + " <- \"" + s.typed + "\"");
        type(s.typedInto, s.typed);
        EXPECT_EQ(sizes(), s.after);
        EXPECT_EQ(dialog->sizeGuard(), 0);
    }
}
