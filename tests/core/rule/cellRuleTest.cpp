// SPDX-License-Identifier: GPL-3.0-or-later
// The plain cell rule, step by step. Whole outputs of the rule are pinned by
// the writer tests (textArtTest, htmlPageTest), which run it beside the
// writers, and by kernelParityTest.
#include "core/rule/cellRule.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

// The rule's own measures must give the same figures as the intensity tests' named colours, with
// green and blue swapping between the threshold and ramp measures.
TEST(cellRule, measuresOfNamedColours)
{
    struct row {
        cellRule::rgbColour colour;
        int threshold, ramp;
    };
    const row cases[] = {
        {{0, 0, 0}, 0, 0},           {{255, 255, 255}, 254, 254}, {{255, 0, 0}, 73, 73},
        {{0, 255, 0}, 28, 153},      {{0, 0, 255}, 153, 28},      {{3, 3, 3}, 2, 2},
        {{128, 128, 128}, 127, 127}, {{100, 100, 100}, 100, 100}, {{101, 101, 101}, 101, 101},
    };
    for (const row& c : cases) {
        EXPECT_EQ(cellRule::thresholdIntensityByRule(c.colour.red, c.colour.green, c.colour.blue), c.threshold)
            << c.colour.red << "," << c.colour.green << "," << c.colour.blue;
        EXPECT_EQ(cellRule::rampIntensityByRule(c.colour.red, c.colour.green, c.colour.blue), c.ramp)
            << c.colour.red << "," << c.colour.green << "," << c.colour.blue;
    }
}

TEST(cellRule, testsAndBounds)
{
    struct row {
        const char* what;
        cellRule::rgbColour pixel;
        cutoffSet cutoffs;
        cellRule::rgbColour after;
    };
    const row cases[] = {
        {"kept", {12, 34, 56}, {0, 100, 256}, {12, 34, 56}},
        {"red exactly at lower 73", {255, 0, 0}, {73, 100, 256}, {0, 0, 0}},
        {"blue exactly at upper 153", {0, 0, 255}, {0, 100, 153}, {255, 255, 255}},
        {"blackened, then whitened", {10, 10, 10}, {50, 100, 0}, {255, 255, 255}},
    };
    for (const row& c : cases) {
        const cellRule::rgbColour after = cellRule::afterTests(c.pixel, c.cutoffs);
        EXPECT_EQ(after.red, c.after.red) << c.what;
        EXPECT_EQ(after.green, c.after.green) << c.what;
        EXPECT_EQ(after.blue, c.after.blue) << c.what;
    }

    cutoffSet high{300, 400, 500};
    // A lower above every measure is brought down to 254, and white then falls to index 0 of the
    // non-light ramp, while the upper stays at 500.
    const cellRule::rampPick pick = cellRule::textCell({255, 255, 255}, high, 6, 5);
    EXPECT_EQ(high.lower, 254);
    EXPECT_EQ(high.upper, 500);
    EXPECT_FALSE(pick.light);
    EXPECT_EQ(pick.index, 0u);

    // Cutoffs already in order are left as they are.
    cutoffSet ordered{0, 100, 256};
    cellRule::textCell({10, 20, 30}, ordered, 6, 5);
    EXPECT_EQ(ordered.lower, 0);
    EXPECT_EQ(ordered.upper, 256);

    cutoffSet low{-1, 0, -7};
    // For a missing cell the upper is raised from -7 to 1.
    const cellRule::rampPick missing = cellRule::missingTextCell(low, 6, 5);
    EXPECT_EQ(low.upper, 1);
    EXPECT_FALSE(missing.light);
}

TEST(cellRule, rampIndexRoundsHalvesUpAndStaysInside)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct row {
        double fraction;
        std::size_t length;
        std::size_t index;
    };
    // Half way rounds up, so 0.5 of length 6 is 2.5 and gives index 3; NaN, negatives and -inf go
    // to 0, anything above 1 goes to the last index, and an empty ramp gives 0.
    const row cases[] = {
        {0.0, 5, 0},         {1.0, 5, 4}, {0.5, 5, 2}, {0.5, 6, 3}, // 2.5 goes up
        {1.0 / 98, 50, 1},                                          // 0.49999999999999994 + 0.5 is 1
        {154.0 / 156, 6, 5}, {0.3, 1, 0}, {1.0, 1, 0}, {nan, 5, 0},   {-0.2, 5, 0}, {-7.0, 5, 0},
        {-inf, 5, 0},        {1.5, 5, 4}, {inf, 5, 4}, {1e300, 3, 2}, {0.7, 0, 0},
    };
    for (const row& c : cases)
        EXPECT_EQ(cellRule::rampIndex(c.fraction, c.length), c.index) << c.fraction << " of " << c.length;
    // Pins the double product behind the 1/98 row, one step below a half.
    EXPECT_EQ(49 * (1.0 / 98), 0.49999999999999994);
}

// Out-of-order cutoffs divide by zero or give fractions outside 0..1; the
// index must still land inside the ramp (run under AddressSanitizer too).
TEST(cellRule, outOfOrderCutoffsStayInsideTheRamps)
{
    const int values[] = {INT_MIN, -1000, -1, 0, 1, 28, 100, 153, 254, 255, 256, 1000, INT_MAX};
    const cellRule::rgbColour pixels[] = {{0, 0, 0}, {255, 255, 255}, {0, 255, 0}, {0, 0, 255}, {100, 100, 100}};
    for (int lower : values)
        for (int median : values)
            for (int upper : values)
                for (const cellRule::rgbColour& px : pixels)
                    for (std::size_t length : {std::size_t(1), std::size_t(6)}) {
                        cutoffSet cutoffs{lower, median, upper};
                        // The third argument is the light ramp's length and the fourth the dark
                        // one's, so the bound below depends on the side picked; 13^3 cutoff sets x
                        // 5 pixels x 2 lengths make 21,970 calls.
                        const cellRule::rampPick pick = cellRule::textCell(px, cutoffs, length, length + 1);
                        ASSERT_LT(pick.index, pick.light ? length : length + 1)
                            << lower << " " << median << " " << upper << " " << px.red;
                    }
}

TEST(cellRule, pageCellText)
{
    // Each page cell is one asterisk in a font tag coloured with the decimal channels.
    EXPECT_EQ(cellRule::pageCell({255, 0, 0}), "<font style='color: RGB(255,0,0)'>*</font>");
    EXPECT_EQ(cellRule::pageCell({7, 42, 100}), "<font style='color: RGB(7,42,100)'>*</font>");
}
