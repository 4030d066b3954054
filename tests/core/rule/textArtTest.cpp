// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/textArt.h"

#include "core/rule/cellRule.h"
#include "core/size/outputSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

struct rgb {
    unsigned char red, green, blue;
};

// A picture held by the test, with the grid view the writers take.
struct heldPicture {
    heldPicture(int width, int height, std::vector<unsigned char> bytes) : w(width), h(height), data(std::move(bytes))
    {
    }
    pixelGrid grid() const { return pixelGrid{w, h, data.data()}; }
    int w, h;
    std::vector<unsigned char> data;
};

heldPicture filled(int width, int height, rgb colour)
{
    std::vector<unsigned char> bytes(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        bytes[i] = colour.red;
        bytes[i + 1] = colour.green;
        bytes[i + 2] = colour.blue;
    }
    return heldPicture(width, height, bytes);
}

heldPicture noisyPicture(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(std::size_t(width) * height * 3);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
    return heldPicture(width, height, bytes);
}

// The writer's bytes; the plain writer of cellRule.h must give the same
// bytes and leave the same cutoffs, so every case here pins both.
std::string textOf(const pixelGrid& grid, long columns, long rows, cutoffSet& cutoffs, const rampText& light,
                   const rampText& dark)
{
    cutoffSet byRule = cutoffs;
    stringSink plain;
    EXPECT_TRUE(cellRule::writeTextArtByRule(grid, columns, rows, byRule, light, dark, plain));
    stringSink sink;
    EXPECT_TRUE(writeTextArt(grid, columns, rows, cutoffs, light, dark, sink));
    EXPECT_TRUE(sink.bytes == plain.bytes)
        << "the plain writer differs from byte "
        << std::mismatch(sink.bytes.begin(), sink.bytes.end(), plain.bytes.begin(), plain.bytes.end()).first -
               sink.bytes.begin();
    EXPECT_EQ(cutoffs.lower, byRule.lower);
    EXPECT_EQ(cutoffs.upper, byRule.upper);
    return sink.bytes;
}

std::string textOf(const heldPicture& p, cutoffSet cutoffs, std::string_view light = defaultLightRamp,
                   std::string_view dark = defaultDarkRamp)
{
    return textOf(p.grid(), p.w, p.h, cutoffs, splitRamp(light), splitRamp(dark));
}

std::string fiftyCharacters()
{
    std::string ramp;
    for (int i = 0; i < 50; ++i)
        ramp += char('A' + i);
    return ramp;
}

// Accepts a given number of writes, then fails, and counts what it was asked.
class failingSink : public byteSink {
public:
    explicit failingSink(int goodWrites) : left(goodWrites) {}
    bool write(const char*, std::size_t) override
    {
        ++calls;
        return left-- > 0;
    }
    int left;
    int calls = 0;
};

} // namespace

TEST(textArt, splitRampCountsUtf8Characters)
{
    struct row {
        std::string text;
        std::vector<std::string> characters;
    };
    const row cases[] = {
        {"", {}},
        {"*+~-. ", {"*", "+", "~", "-", ".", " "}},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}},
        // Malformed bytes stay characters of their own.
        {"\xFF#", {"\xFF", "#"}},
        {"#\xC3", {"#", "\xC3"}},                               // cut short at the end
        {"\xE2\x82#", {"\xE2", "\x82", "#"}},                   // cut short before ASCII
        {"\xC0\xAF", {"\xC0", "\xAF"}},                         // overlong
        {"\xE0\x80\xAF", {"\xE0", "\x80", "\xAF"}},             // overlong, three bytes
        {"\xED\xA0\x80", {"\xED", "\xA0", "\x80"}},             // surrogate
        {"\xF4\x90\x80\x80", {"\xF4", "\x90", "\x80", "\x80"}}, // beyond U+10FFFF
    };
    for (const row& c : cases)
        EXPECT_EQ(splitRamp(c.text), c.characters) << c.text;
}

// Every case goes through a two-cell picture: the first cell takes the rule
// step by step, the second the per-conversion tables; both must agree.
TEST(textArt, cellCharacters)
{
    const cutoffSet loaded{0, 100, 256};
    const std::string fifty = fiftyCharacters();
    struct row {
        const char* what;
        rgb pixel;
        cutoffSet cutoffs;
        std::string light, dark;
        std::string expected;
    };
    const row cases[] = {
        {"black", {0, 0, 0}, loaded, defaultLightRamp, defaultDarkRamp, "#"},
        {"white measures 254", {255, 255, 255}, loaded, defaultLightRamp, defaultDarkRamp, " "},
        {"the median is dark", {100, 100, 100}, loaded, defaultLightRamp, defaultDarkRamp, "$"},
        {"just above the median", {101, 101, 101}, loaded, defaultLightRamp, defaultDarkRamp, "*"},
        {"grey 50", {50, 50, 50}, loaded, defaultLightRamp, defaultDarkRamp, "P"},
        {"grey 128 measures 127", {128, 128, 128}, loaded, defaultLightRamp, defaultDarkRamp, "+"},
        {"red", {255, 0, 0}, loaded, defaultLightRamp, defaultDarkRamp, "&"},
        {"green", {0, 255, 0}, loaded, defaultLightRamp, defaultDarkRamp, "~"},
        {"blue", {0, 0, 255}, loaded, defaultLightRamp, defaultDarkRamp, "R"},
        {"green blackened by lower 50", {0, 255, 0}, {50, 100, 256}, defaultLightRamp, defaultDarkRamp, "#"},
        {"blue whitened by upper 150", {0, 0, 255}, {0, 100, 150}, defaultLightRamp, defaultDarkRamp, " "},
        {"x = 2.5 rounds up", {150, 150, 150}, {0, 100, 200}, defaultLightRamp, defaultDarkRamp, "-"},
        {"x = 0.49999999999999994", {101, 101, 101}, {0, 100, 198}, fifty, defaultDarkRamp, "B"},
        {"exactly the lower cutoff", {0, 255, 0}, {28, 100, 256}, defaultLightRamp, defaultDarkRamp, "#"},
        {"exactly the upper cutoff", {0, 0, 255}, {0, 100, 153}, defaultLightRamp, defaultDarkRamp, " "},
        {"one-character light ramp", {200, 200, 200}, loaded, "x", defaultDarkRamp, "x"},
        {"one-character dark ramp", {30, 30, 30}, loaded, defaultLightRamp, "y", "y"},
        {"a trailing space is the lightest", {255, 255, 255}, loaded, "ab ", defaultDarkRamp, " "},
    };
    for (const row& c : cases) {
        const std::string expected = c.expected + c.expected + "\r\n";
        EXPECT_EQ(textOf(filled(2, 1, c.pixel), c.cutoffs, c.light, c.dark), expected) << c.what;
    }
}

TEST(textArt, wholeOutputSizes)
{
    const rampText light = splitRamp(defaultLightRamp);
    const rampText dark = splitRamp(defaultDarkRamp);
    cutoffSet cutoffs;

    const heldPicture p = noisyPicture(120, 45, 1);
    const std::string text = textOf(p.grid(), 120, 45, cutoffs, light, dark);
    ASSERT_EQ(text.size(), 5490u);
    for (std::size_t line = 0; line < 45; ++line) {
        const std::string_view row = std::string_view(text).substr(line * 122, 122);
        EXPECT_EQ(row.substr(120), "\r\n") << line;
        EXPECT_EQ(row.substr(0, 120).find_first_of("\r\n"), std::string_view::npos) << line;
    }

    struct row {
        const char* what;
        long columns, rows;
        std::string expected;
    };
    const row cases[] = {
        {"no picture", 4, 1, "####\r\n"},
        {"no columns", 0, 3, "\r\n\r\n\r\n"},
        {"negative columns", -6, 2, "\r\n\r\n"},
        {"no rows", 4, 0, ""},
        {"negative rows", 4, -3, ""},
        {"nothing", 0, 0, ""},
    };
    for (const row& c : cases)
        EXPECT_EQ(textOf(pixelGrid(), c.columns, c.rows, cutoffs, light, dark), c.expected) << c.what;
}

// A missing picture reads black everywhere and the tests cannot whiten it, so
// even an upper cutoff of 0 leaves it on the dark ramp.
TEST(textArt, missingPictureIsBlackWhateverTheCutoffs)
{
    cutoffSet cutoffs{-1, 0, 0};
    EXPECT_EQ(textOf(pixelGrid(), 3, 1, cutoffs, splitRamp("ab"), splitRamp("cd")), "ddd\r\n");
    EXPECT_EQ(cutoffs.upper, 1);
}

// The first cell is tested against the cutoffs as they came; the bounds it
// writes then hold for every later cell and for the next conversion.
TEST(textArt, cutoffBoundsPersist)
{
    const heldPicture black = filled(3, 1, {0, 0, 0});
    cutoffSet cutoffs{-1, 0, 0};
    // Black against upper 0 is whitened (light "b"); against upper 1 it is not.
    EXPECT_EQ(textOf(black.grid(), 3, 1, cutoffs, splitRamp("ab"), splitRamp("cd")), "bdd\r\n");
    EXPECT_EQ(cutoffs.lower, -1);
    EXPECT_EQ(cutoffs.median, 0);
    EXPECT_EQ(cutoffs.upper, 1);
    EXPECT_EQ(textOf(black.grid(), 3, 1, cutoffs, splitRamp("ab"), splitRamp("cd")), "ddd\r\n");
}

TEST(textArt, rampCharactersAreWrittenAsUtf8)
{
    // Light ramp "·░", dark ramp "█▓": white lands on "░", black on "█".
    const std::string light = "\xC2\xB7\xE2\x96\x91";
    const std::string dark = "\xE2\x96\x88\xE2\x96\x93";
    std::vector<unsigned char> bytes = {0, 0, 0, 255, 255, 255};
    const heldPicture p(2, 1, bytes);
    EXPECT_EQ(textOf(p, {0, 100, 256}, light, dark), "\xE2\x96\x88\xE2\x96\x91\r\n");

    // Entries longer than four bytes are written whole too.
    cutoffSet cutoffs;
    const rampText wide = {"<dark/>"};
    const rampText wider = {"<light-light/>"};
    EXPECT_EQ(textOf(p.grid(), 2, 1, cutoffs, wider, wide), "<dark/><light-light/>\r\n");
}

TEST(textArt, aFailingSinkStopsTheWriter)
{
    const heldPicture p = noisyPicture(400, 400, 3); // far more than one buffer of output
    for (int goodWrites : {0, 1}) {
        failingSink sink(goodWrites);
        cutoffSet cutoffs;
        EXPECT_FALSE(
            writeTextArt(p.grid(), p.w, p.h, cutoffs, splitRamp(defaultLightRamp), splitRamp(defaultDarkRamp), sink));
        EXPECT_EQ(sink.calls, goodWrites + 1);
    }
    failingSink lineEndsOnly(0);
    cutoffSet cutoffs;
    EXPECT_FALSE(writeTextArt(pixelGrid(), 0, 100000, cutoffs, splitRamp("a"), splitRamp("b"), lineEndsOnly));
    EXPECT_EQ(lineEndsOnly.calls, 1);
}

TEST(textArt, gridSizeFits)
{
    struct row {
        long long columns, rows;
        bool fits;
    };
    const row cases[] = {
        {0, 0, true},
        {4000, 2000, true},
        {-5, 10, true},
        {LLONG_MAX, 0, true},
        {LLONG_MAX, -1, true},
        {maxGridCells - 1, 1, true},
        {maxGridCells, 1, false},
        {0, maxGridCells, true},
        {0, maxGridCells + 1, false},
        {LLONG_MAX, 1, false},
        {2, LLONG_MAX, false},
        {4294967294LL, 2147483647LL, false},
    };
    for (const row& c : cases)
        EXPECT_EQ(gridSizeFits(c.columns, c.rows), c.fits) << c.columns << " x " << c.rows;
}
