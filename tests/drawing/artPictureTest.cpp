// SPDX-License-Identifier: GPL-3.0-or-later
// Styled art drawn as a PNG: the picture's size, the block elements' exact
// parts, the colours a cell takes, a font's glyphs, and the refusals.
#include "drawing/artPicture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// For an uncoloured cell the page's first colour shows where the upper-half block is drawn, and
// its second colour shows in the rest of the cell.
constexpr cellColour black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255};
// The last test expects defaultArtFont to return exactly this path, so every drawing here needs
// the font to be installed there.
const std::string dejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A PNG decoded to 8-bit RGB, row after row with no padding, which is the layout at() indexes.
struct decodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    cellColour at(int x, int y) const
    {
        // Pixel (x, y) starts at byte (y * width + x) * 3: in a 2-wide picture, (1, 3) starts at
        // byte 21.
        const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        return cellColour{rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // The mean darkness of a rectangle, 0 (white) to 1 (black).
    double ink(int left, int top, int right, int bottom) const
    {
        double sum = 0;
        // Only green is read: black gives 1 and white gives 0, and pure red or blue, having no
        // green, count as full ink.
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                sum += 1.0 - at(x, y).green / 255.0;
        // Rectangles passed here are at least a pixel wide and high, because the mean divides by
        // their area.
        return sum / ((right - left) * (bottom - top));
    }
};

decodedPicture decode(const std::string& bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    decodedPicture picture;
    // Bytes that are not a PNG fail the test and give a 0 x 0 picture with no pixels.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        ADD_FAILURE() << "not a PNG";
        return picture;
    }
    // This is set after the header is read so libpng converts any colour type to the three bytes a
    // pixel that at() assumes; the row stride of 0 below means the rows are packed.
    image.format = PNG_FORMAT_RGB;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr));
    return picture;
}

// Every cell gets the same ink and paper; rows is the glyph count divided by columns, so an empty
// string in 1 column gives 0 rows.
styledArt artOf(const std::u32string& glyphs, int columns, cellColour ink = {}, cellColour paper = {},
                bool coloured = false, bool paperSet = false)
{
    styledArt art;
    art.columns = columns;
    art.rows = int(glyphs.size()) / columns;
    art.coloured = coloured;
    art.paperSet = paperSet;
    for (char32_t glyph : glyphs)
        art.cells.push_back(styledCell{glyph, ink, paper});
    return art;
}

decodedPicture drawn(const styledArt& art, const pageColours& page, cellSize cells)
{
    stringSink sink;
    EXPECT_EQ(writeArtPicture(art, page, cells, dejaVuMono, sink), pictureStatus::drawn);
    return decode(sink.bytes);
}

// A write that would pass the remaining room is refused whole and leaves the room unchanged; an
// accepted write uses up its size.
class refusingPictureSink : public byteSink {
public:
    explicit refusingPictureSink(std::size_t room) : left(room) {}
    bool write(const char*, std::size_t size) override
    {
        if (size > left)
            return false;
        left -= size;
        return true;
    }
    std::size_t left;
};

} // namespace

TEST(artPicture, blockElementsFillTheirPartOfEachCell)
{
    // Full, upper half, left half, lower right quadrant, blank; 4 x 8 cells.
    const decodedPicture picture = drawn(artOf(U"\u2588\u2580\u258C\u2597 ", 5), {}, {4, 8});
    // Five cells 4 pixels wide give 20 x 8; cell n spans x from 4n to 4n + 4, so the upper half
    // block's top half is x 4 to 8, y 0 to 4.
    ASSERT_EQ(picture.width, 20);
    ASSERT_EQ(picture.height, 8);
    struct row {
        const char* name;
        int left, top, right, bottom;
        double ink;
    };
    const row cases[] = {
        {"full", 0, 0, 4, 8, 1.0},
        {"upper half, top", 4, 0, 8, 4, 1.0},
        {"upper half, bottom", 4, 4, 8, 8, 0},
        {"left half, left", 8, 0, 10, 8, 1.0},
        {"left half, right", 10, 0, 12, 8, 0},
        {"quadrant, lower right", 14, 4, 16, 8, 1.0},
        {"quadrant, the rest", 12, 0, 16, 4, 0},
        {"blank", 16, 0, 20, 8, 0},
    };
    // Exactly 1 or 0 is wanted, so the blocks' edges must fall on pixel borders with no grey from
    // smoothing.
    for (const row& c : cases)
        EXPECT_DOUBLE_EQ(picture.ink(c.left, c.top, c.right, c.bottom), c.ink) << c.name;
}

TEST(artPicture, cellsTakeTheirColoursOrThePages)
{
    struct row {
        const char* name;
        styledArt art;
        pageColours page;
        cellColour top, bottom;
    };
    const row cases[] = {
        {"uncoloured on a dark page", artOf(U"\u2580", 1, red, blue), {white, black}, white, black},
        {"ink over the page's paper", artOf(U"\u2580", 1, red, blue, true), {black, white}, red, white},
        {"ink over its own paper", artOf(U"\u2580", 1, red, blue, true, true), {black, white}, red, blue},
    };
    for (const row& c : cases) {
        // In a 2 x 4 cell, (1, 0) lies in the top half that the upper-half block fills, and (1, 3)
        // lies in the bottom half that it leaves as paper.
        const decodedPicture picture = drawn(c.art, c.page, {2, 4});
        EXPECT_EQ(picture.at(1, 0), c.top) << c.name;
        EXPECT_EQ(picture.at(1, 3), c.bottom) << c.name;
    }
}

TEST(artPicture, glyphsComeFromTheFontCentredInTheirCells)
{
    // Four 16 x 32 cells make the picture 64 wide, ordered so their ink should rise from '.' to
    // '#' to 'M'; the bar need only pass 2 percent.
    const decodedPicture picture = drawn(artOf(U"|.#M", 4), {}, {16, 32});
    ASSERT_EQ(picture.width, 64);
    const auto cellInk = [&](int column) { return picture.ink(column * 16, 0, column * 16 + 16, 32); };
    EXPECT_GT(cellInk(0), 0.02);
    EXPECT_LT(cellInk(1), cellInk(2));
    EXPECT_LT(cellInk(2), cellInk(3));
    // The bar's ink is centred on the cell's middle, to less than a pixel.
    double weighted = 0, total = 0;
    // Each column's middle, x + 0.5, is weighted by its ink; a 16-wide cell has its middle at 8.
    for (int x = 0; x < 16; ++x) {
        weighted += (x + 0.5) * picture.ink(x, 0, x + 1, 32);
        total += picture.ink(x, 0, x + 1, 32);
    }
    EXPECT_NEAR(weighted / total, 8.0, 0.5);
    // Nothing of a glyph is drawn in the next cell.
    EXPECT_EQ(picture.ink(16, 0, 17, 32), 0.0);
}

TEST(artPicture, refusesSizesFontsAndOutputsItCannotUse)
{
    const styledArt art = artOf(U"ab", 2);
    struct row {
        const char* name;
        styledArt art;
        cellSize cells;
        std::string font;
        pictureStatus status;
    };
    const std::string notAFont = ::testing::TempDir() + "notAFont.ttf";
    std::ofstream(notAFont) << "plain text";
    // In the too-wide case, maxPictureSide / 8 + 1 columns of 8 pixels pass the limit, since (n /
    // 8 + 1) * 8 > n for every n.
    const row cases[] = {
        {"no cells", artOf(U"", 1), {8, 16}, dejaVuMono, pictureStatus::badSize},
        {"cell of no width", art, {0, 16}, dejaVuMono, pictureStatus::badSize},
        {"cell too tall", art, {8, maxCellSide + 1}, dejaVuMono, pictureStatus::badSize},
        {"picture too wide",
         artOf(std::u32string(std::size_t(maxPictureSide / 8 + 1), U'x'), int(maxPictureSide / 8 + 1)),
         {8, 16},
         dejaVuMono,
         pictureStatus::badSize},
        {"no font", art, {8, 16}, "", pictureStatus::noFont},
        {"missing font", art, {8, 16}, "/nonexistent/font.ttf", pictureStatus::unreadableFont},
        {"not a font", art, {8, 16}, notAFont, pictureStatus::unreadableFont},
    };
    for (const row& c : cases) {
        stringSink sink;
        EXPECT_EQ(writeArtPicture(c.art, {}, c.cells, c.font, sink), c.status) << c.name;
        // A refusal writes nothing, so the sink stays empty.
        EXPECT_EQ(sink.bytes, "") << c.name;
    }
    // With no room the first write fails; 40 bytes is fewer than any PNG holds, so a later write
    // fails even if the first ones fit.
    for (std::size_t room : {std::size_t(0), std::size_t(40)}) {
        refusingPictureSink sink(room);
        EXPECT_EQ(writeArtPicture(art, {}, {8, 16}, dejaVuMono, sink), pictureStatus::outputFailed) << room;
    }
}

TEST(artPicture, aPictureDrawnInBandsIsThePictureDrawnWhole)
{
    const styledArt whole = artOf(U"#.\u2580|", 2), top = artOf(U"#.", 2), bottom = artOf(U"\u2580|", 2);
    stringSink once, inBands;
    ASSERT_EQ(writeArtPicture(whole, {}, {6, 12}, dejaVuMono, once), pictureStatus::drawn);
    // The writer takes begin, then one addRows for each band, then finish; the two one-row bands
    // must give the same bytes writeArtPicture gives for the whole art.
    artPictureWriter picture({}, {6, 12}, dejaVuMono, inBands);
    ASSERT_EQ(picture.begin(2, 2), pictureStatus::drawn);
    ASSERT_EQ(picture.addRows(top), pictureStatus::drawn);
    ASSERT_EQ(picture.addRows(bottom), pictureStatus::drawn);
    ASSERT_EQ(picture.finish(), pictureStatus::drawn);
    EXPECT_EQ(inBands.bytes, once.bytes);
}

TEST(artPicture, bandsThatDoNotMakeThePictureAreRefused)
{
    const styledArt twoWide = artOf(U"ab", 2), threeWide = artOf(U"abc", 3);
    struct row {
        const char* name;
        std::vector<const styledArt*> bands;
    };
    // Each case gives bands for a 2 x 2 picture that add up wrong: a single row, a three-wide band
    // first, or three rows.
    const row cases[] = {
        {"a row missing", {&twoWide}},
        {"a band of another width", {&threeWide, &twoWide}},
        {"a row too many", {&twoWide, &twoWide, &twoWide}},
    };
    for (const row& c : cases) {
        stringSink sink;
        artPictureWriter picture({}, {4, 8}, dejaVuMono, sink);
        ASSERT_EQ(picture.begin(2, 2), pictureStatus::drawn) << c.name;
        for (const styledArt* band : c.bands)
            (void)picture.addRows(*band); // the failure shows at the end
        EXPECT_EQ(picture.finish(), pictureStatus::badSize) << c.name;
    }
}

TEST(artPicture, findsTheFontTheArtIsMadeFor) { EXPECT_EQ(defaultArtFont(), dejaVuMono); }
