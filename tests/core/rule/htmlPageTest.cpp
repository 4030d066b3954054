// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/htmlPage.h"

#include "core/rule/cellRule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// 98 bytes, with a tab right after <html>, as onePixelPage checks.
const std::string pageHeader =
    "<html>\t<head><style>body{background-color: black; font-family: monospace;}</style></head><body><b>";
const std::string pageFooter = "</body></html>";

std::string cell(int red, int green, int blue)
{
    char text[64];
    // The longest cell, RGB(255,255,255), is 46 bytes, well inside the buffer.
    std::snprintf(text, sizeof text, "<font style='color: RGB(%d,%d,%d)'>*</font>", red, green, blue);
    return text;
}

// The writer's page; the plain writer of cellRule.h must give the same
// bytes, so every case here pins both.
std::string pageOf(const pixelGrid& grid, long columns, long rows, const cutoffSet& cutoffs)
{
    stringSink plain;
    EXPECT_TRUE(cellRule::writeHtmlPageByRule(grid, columns, rows, cutoffs, plain));
    stringSink sink;
    EXPECT_TRUE(writeHtmlPage(grid, columns, rows, cutoffs, sink));
    // On a difference, std::mismatch gives the offset of the first differing byte for the message.
    EXPECT_TRUE(sink.bytes == plain.bytes)
        << "the plain writer differs from byte "
        << std::mismatch(sink.bytes.begin(), sink.bytes.end(), plain.bytes.begin(), plain.bytes.end()).first -
               sink.bytes.begin();
    return sink.bytes;
}

// Counts its calls and refuses every write, showing how soon the writer gives up.
class refusingSink : public byteSink {
public:
    bool write(const char*, std::size_t) override
    {
        ++calls;
        return false;
    }
    int calls = 0;
};

} // namespace

TEST(htmlPage, onePixelPage)
{
    const std::vector<unsigned char> red = {255, 0, 0, 255, 0, 0};
    const std::string page = pageOf(pixelGrid{2, 1, red.data()}, 2, 1, cutoffSet{0, 100, 256});
    EXPECT_EQ(pageHeader.size(), 98u);
    EXPECT_EQ(pageHeader[6], '\t');
    EXPECT_EQ(cell(255, 0, 0).size(), 42u);
    EXPECT_EQ(page, pageHeader + cell(255, 0, 0) + cell(255, 0, 0) + "<br />" + pageFooter);
    // 98 + 42 + 42 + 6 + 14 = 202: header, two cells, one <br /> and the footer.
    EXPECT_EQ(page.size(), 202u);
    // The page has no line breaks; rows are separated only by <br />.
    EXPECT_EQ(page.find_first_of("\r\n"), std::string::npos);
}

TEST(htmlPage, pagesWithoutCells)
{
    const cutoffSet cutoffs;
    // Zero columns still give one <br /> per row: 98 + 12 + 14 = 124.
    EXPECT_EQ(pageOf(pixelGrid(), 0, 2, cutoffs), pageHeader + "<br /><br />" + pageFooter);
    EXPECT_EQ(pageOf(pixelGrid(), 0, 2, cutoffs).size(), 124u);
    EXPECT_EQ(pageOf(pixelGrid(), 4, 0, cutoffs), pageHeader + pageFooter);
    // Negative rows or columns write no rows, as zero rows do.
    EXPECT_EQ(pageOf(pixelGrid(), -4, -1, cutoffs), pageHeader + pageFooter);
}

// A missing picture cannot be recoloured by the tests: its cells stay black
// even where a real black pixel would be whitened.
TEST(htmlPage, missingPictureGivesBlackCells)
{
    const std::string twoBlack = pageHeader + cell(0, 0, 0) + cell(0, 0, 0) + "<br />" + pageFooter;
    // Whatever the cutoffs, including an upper of 0 that would whiten black, absent pixels stay
    // black.
    for (const cutoffSet& cutoffs : {cutoffSet{0, 100, 256}, cutoffSet{0, 100, 0}, cutoffSet{300, 0, -5}})
        EXPECT_EQ(pageOf(pixelGrid(), 2, 1, cutoffs), twoBlack) << cutoffs.upper;

    const std::vector<unsigned char> black(6, 0);
    // A real black pixel under the same upper of 0 is whitened.
    EXPECT_EQ(pageOf(pixelGrid{2, 1, black.data()}, 2, 1, cutoffSet{0, 100, 0}),
              pageHeader + cell(255, 255, 255) + cell(255, 255, 255) + "<br />" + pageFooter);
}

TEST(htmlPage, cellColoursAfterTheTests)
{
    struct row {
        const char* what;
        unsigned char red, green, blue;
        cutoffSet cutoffs;
        int r, g, b;
    };
    // Lower is tested before upper, so the last row goes black and then white; green measures 28,
    // below a lower of 50, and is blackened.
    const row cases[] = {
        {"red keeps its colour", 255, 0, 0, {0, 100, 256}, 255, 0, 0},
        {"white measures 254, below 256", 255, 255, 255, {0, 100, 256}, 255, 255, 255},
        {"black at lower 0", 0, 0, 0, {0, 100, 256}, 0, 0, 0},
        {"red below lower 80", 255, 0, 0, {80, 100, 256}, 0, 0, 0},
        {"red exactly at lower 73", 255, 0, 0, {73, 100, 256}, 0, 0, 0},
        {"red just above lower 72", 255, 0, 0, {72, 100, 256}, 255, 0, 0},
        {"blue above upper 150", 0, 0, 255, {0, 100, 150}, 255, 255, 255},
        {"blue exactly at upper 153", 0, 0, 255, {0, 100, 153}, 255, 255, 255},
        {"blue just below upper 154", 0, 0, 255, {0, 100, 154}, 0, 0, 255},
        {"green measures 28 here", 0, 255, 0, {50, 100, 256}, 0, 0, 0},
        {"the median plays no part", 12, 34, 56, {0, 100, 256}, 12, 34, 56},
        {"blackened, then whitened", 10, 10, 10, {50, 100, 0}, 255, 255, 255},
    };
    for (const row& c : cases) {
        const std::vector<unsigned char> pixel = {c.red, c.green, c.blue};
        EXPECT_EQ(pageOf(pixelGrid{1, 1, pixel.data()}, 1, 1, c.cutoffs),
                  pageHeader + cell(c.r, c.g, c.b) + "<br />" + pageFooter)
            << c.what;
    }
}

// Every channel value in every position, against printf's decimal text, over
// rows that fill several output blocks.
TEST(htmlPage, everyChannelValueIsWrittenInDecimal)
{
    const int width = 256;
    const int height = 40;
    std::vector<unsigned char> bytes;
    std::string expected = pageHeader;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With 256 columns red takes every value once per row, while green and blue shift with
            // the row so each channel position sees many values.
            const int r = x, g = (x + 85 * y) % 256, b = (255 - x + y) % 256;
            bytes.insert(bytes.end(),
                         {static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b)});
            expected += cell(r, g, b);
        }
        expected += "<br />";
    }
    expected += pageFooter;
    // No test can fire: every pixel measures 0..254.
    EXPECT_EQ(pageOf(pixelGrid{width, height, bytes.data()}, width, height, cutoffSet{-1, 100, 255}), expected);
}

TEST(htmlPage, aFailingSinkStopsTheWriter)
{
    const std::vector<unsigned char> grey(3 * 2000 * 10, 128);
    refusingSink sink;
    // One refused write ends the run: the writer returns false after a single call, not one per
    // row.
    EXPECT_FALSE(writeHtmlPage(pixelGrid{2000, 10, grey.data()}, 2000, 10, cutoffSet(), sink));
    EXPECT_EQ(sink.calls, 1);

    refusingSink tiny;
    // Even an empty page makes one write, and its failure is reported.
    EXPECT_FALSE(writeHtmlPage(pixelGrid(), 0, 0, cutoffSet(), tiny));
    EXPECT_EQ(tiny.calls, 1);
}
