// SPDX-License-Identifier: GPL-3.0-or-later
// Fitting the font: the largest size at which the art fits, with a cell
// model whose sizes are known.
#include "view/fontFit.h"

#include <gtest/gtest.h>

namespace {

// A cell 0.6 of the size wide and 1.25 high, rounded as fonts round.
cellMetrics modelCell(int size) { return cellMetrics{int(size * 0.6 + 0.5), int(size * 1.25 + 0.5)}; }

} // namespace

TEST(fontFit, theLargestSizeThatFitsAndNoLarger)
{
    const struct {
        const char* name;
        std::size_t columns, rows;
        int width, height;
    } cases[] = {
        {"width decides", 120, 10, 800, 1000},
        {"height decides", 10, 60, 1000, 700},
        {"exactly at the edge", 100, 10, 600, 1000}, // size 10: 6 x 100 = 600
        {"one line", 1, 1, 300, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int size = fittedFontSize(c.columns, c.rows, c.width, c.height, modelCell);
        const auto fits = [&](int s) {
            const cellMetrics cell = modelCell(s);
            return long(c.columns) * cell.width <= c.width && long(c.rows) * cell.height <= c.height;
        };
        EXPECT_TRUE(fits(size)) << size;
        if (size < largestFontSize) {
            EXPECT_FALSE(fits(size + 1)) << size;
        }
    }
    EXPECT_EQ(fittedFontSize(100, 10, 600, 1000, modelCell), 10);
}

TEST(fontFit, boundsHoldWhenNothingOrEverythingFits)
{
    EXPECT_EQ(fittedFontSize(100000, 10, 100, 100, modelCell), smallestFontSize);
    EXPECT_EQ(fittedFontSize(1, 1, 100000, 100000, modelCell), largestFontSize);
    EXPECT_EQ(fittedFontSize(0, 0, 0, 0, modelCell), largestFontSize) << "an empty art fits at any size";
}

// A repaint draws every column it meets, and the one before: the right half
// of a wide character there is inside the area.
TEST(fontFit, aRepaintDrawsTheColumnBeforeItsArea)
{
    const struct {
        int left, right, cellWidth;
        std::size_t first, end;
    } cases[] = {
        {0, 9, 10, 0, 1},   // the first column alone: nothing before it
        {10, 19, 10, 0, 2}, // the second column: the first too
        {15, 15, 10, 0, 2}, // one pixel in the middle of the second
        {25, 44, 10, 1, 5}, // the third to the fifth, and the second
        {0, 100, 0, 0, 0},  // no cells to draw
    };
    for (const auto& c : cases) {
        const columnSpan span = columnsToDraw(c.left, c.right, c.cellWidth);
        EXPECT_EQ(span.first, c.first) << c.left << " to " << c.right;
        EXPECT_EQ(span.end, c.end) << c.left << " to " << c.right;
    }
}
