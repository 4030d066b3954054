// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fine/fineArt.h"
#include "core/fine/glyphChooser.h"
#include "core/fine/styledText.h"
#include "core/fine/twoColourCell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// A grey picture of width x height drawn by `shade` (0 black .. 255 white).
struct greyPicture {
    int width, height;
    std::vector<unsigned char> rgb;
    greyPicture(int w, int h, const std::function<int(int, int)>& shade)
        : width(w), height(h), rgb(std::size_t(w * h * 3))
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::fill_n(rgb.begin() + (y * w + x) * 3, 3, static_cast<unsigned char>(shade(x, y)));
    }
    pixelGrid grid() const { return pixelGrid{width, height, rgb.data()}; }
};

std::string utf8OfGlyph(char32_t glyph)
{
    std::string text;
    appendGlyphUtf8(text, glyph);
    return text;
}

std::string glyphsOf(const styledArt& art)
{
    std::string text;
    for (const styledCell& cell : art.cells)
        appendGlyphUtf8(text, cell.glyph);
    return text;
}

float inkOfGlyph(char32_t glyph) { return float(inkOf(glyph)->ink) / 65535.0f; }

} // namespace

// One cell over a picture of a line or an edge: the glyph's strokes run the
// way the picture's do.
TEST(fineArt, edgesPickGlyphsOfTheirDirection)
{
    struct row {
        const char* what;
        std::function<int(int, int)> shade; // on a 16 x 32 cell
        std::u32string fitting;
    };
    const row cases[] = {
        {"a vertical line", [](int x, int) { return x >= 5 && x < 11 ? 0 : 255; }, U"|!l1iIj[]"},
        {"a horizontal line", [](int, int y) { return y >= 15 && y < 19 ? 0 : 255; }, U"-~=+"},
        {"a line along the floor", [](int, int y) { return y >= 28 ? 0 : 255; }, U"_.,"},
        {"a rising diagonal", [](int x, int y) { return std::abs((31 - y) / 2 - x) < 3 ? 0 : 255; }, U"/"},
        {"a falling diagonal", [](int x, int y) { return std::abs(y / 2 - x) < 3 ? 0 : 255; }, U"\\"},
    };
    for (const row& c : cases) {
        // The cell between white neighbours, so that the levels see paper.
        const greyPicture picture(48, 32, [&](int x, int y) { return x >= 16 && x < 32 ? c.shade(x - 16, y) : 255; });
        const styledArt art = makeFineArt(picture.grid(), 3, 1, fineSettings());
        EXPECT_NE(c.fitting.find(art.at(1, 0).glyph), std::u32string::npos)
            << c.what << ": " << utf8OfGlyph(art.at(1, 0).glyph);
    }
}

// A flat grey takes one character everywhere, of its own ink within a step
// of the tone ramp; white and black pages stay blank.
TEST(fineArt, flatAreasAreEvenAndPagesBlank)
{
    struct row {
        const char* what;
        int shade;
        bool lightPage;
    };
    const row cases[] = {{"light grey", 200, true},
                         {"mid grey", 128, true},
                         {"dark grey", 60, true},
                         {"mid grey on a dark page", 128, false}};
    for (const row& c : cases) {
        const greyPicture picture(40, 40, [&](int, int) { return c.shade; });
        fineSettings settings;
        settings.lightPage = c.lightPage;
        const styledArt art = makeFineArt(picture.grid(), 10, 5, settings);
        const char32_t first = art.cells.front().glyph;
        EXPECT_TRUE(std::all_of(art.cells.begin(), art.cells.end(),
                                [&](const styledCell& cell) { return cell.glyph == first; }))
            << c.what << ": " << glyphsOf(art);
        const glyphChoices choices = prepareChoices(symbolSet::ascii, {});
        const float wanted = (c.lightPage ? 255 - c.shade : c.shade) / 255.0f * choices.darkest;
        EXPECT_LE(std::abs(inkOfGlyph(first) - wanted), choices.step) << c.what << ": " << utf8OfGlyph(first);
    }
    for (const bool light : {true, false}) {
        const greyPicture picture(60, 40, [&](int x, int y) {
            const bool drawn = x >= 20 && x < 40 && y >= 10 && y < 30;
            return drawn == light ? 0 : 255; // a square of ink on the page's own shade
        });
        fineSettings settings;
        settings.lightPage = light;
        const styledArt art = makeFineArt(picture.grid(), 6, 2, settings);
        for (const int column : {0, 5})
            EXPECT_EQ(art.at(column, 0).glyph, U' ') << (light ? "light page: " : "dark page: ") << glyphsOf(art);
    }
}

// Error diffusion keeps a gradient's mean ink: over each column of a
// horizontal gradient, the glyphs' ink comes near what the tone asks for.
TEST(fineArt, diffusionKeepsTheMeanTone)
{
    const int columns = 24, rows = 16;
    const greyPicture picture(columns * 8, rows * 16, [](int x, int) { return 255 - x * 255 / (24 * 8 - 1); });
    fineSettings settings;
    settings.dither = ditherMode::diffusion;
    const styledArt art = makeFineArt(picture.grid(), columns, rows, settings);
    const glyphChoices choices = prepareChoices(symbolSet::ascii, {});
    double worst = 0;
    for (int column = 0; column < columns; ++column) {
        double ink = 0;
        for (int row = 0; row < rows; ++row)
            ink += inkOfGlyph(art.at(column, row).glyph);
        const double wanted = (column + 0.5) / columns * choices.darkest;
        worst = std::max(worst, std::abs(ink / rows - wanted));
    }
    EXPECT_LT(worst, choices.step / 2) << "a column's mean ink is off by " << worst << " (a step is " << choices.step
                                       << ")";
}

// A cell of two colours, split down the middle or along its top: those two
// colours, and the block that splits it that way.
TEST(fineArt, twoColourCellsSplitByBlocks)
{
    struct row {
        const char* what;
        std::function<bool(int, int)> inTopOrLeft; // over the 4 x 8 sub-cells
        std::u32string fitting;
    };
    const row cases[] = {{"left and right", [](int i, int) { return i < 2; }, U"▌▐"},
                         {"top and bottom", [](int, int j) { return j < 4; }, U"▀▄"},
                         {"one quarter", [](int i, int j) { return i < 2 && j < 4; }, U"▘▟"}};
    const cellColour red{200, 30, 20}, blue{10, 40, 220};
    const glyphChoices choices = prepareTwoColourChoices(symbolSet::blocks);
    for (const row& c : cases) {
        sampleColour samples[inkSubCells];
        for (int j = 0; j < inkSubDown; ++j)
            for (int i = 0; i < inkSubAcross; ++i) {
                const cellColour& colour = c.inTopOrLeft(i, j) ? red : blue;
                samples[j * inkSubAcross + i] = {colour.red / 255.0f, colour.green / 255.0f, colour.blue / 255.0f};
            }
        const styledCell cell = splitCell(choices, samples);
        EXPECT_NE(c.fitting.find(cell.glyph), std::u32string::npos) << c.what << ": " << utf8OfGlyph(cell.glyph);
        const auto near = [](const cellColour& a, const cellColour& b) {
            return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) <= 24;
        };
        EXPECT_TRUE((near(cell.ink, red) && near(cell.paper, blue)) || (near(cell.ink, blue) && near(cell.paper, red)))
            << c.what;
    }
}

// A ramp given in any order is used by ink, and characters the font's table
// does not know are left out.
TEST(fineArt, rampsAreOrderedByInk)
{
    EXPECT_EQ(rampByInk({U'@', U' ', U'.', U'é', U'+'}), (std::vector<char32_t>{U' ', U'.', U'+', U'@'}));
    const std::vector<char32_t> even = evenRampOf(symbolSet::ascii);
    ASSERT_GE(even.size(), 10u);
    EXPECT_EQ(even.front(), U' ');
    EXPECT_TRUE(
        std::is_sorted(even.begin(), even.end(), [](char32_t a, char32_t b) { return inkOfGlyph(a) < inkOfGlyph(b); }));
}
