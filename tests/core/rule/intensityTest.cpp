// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/intensity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Every colour against the plain definition: kernelParityTest.cpp.

TEST(intensity, greysMeasureThemselvesOnlyFor54Values)
{
    // Gathers the greys whose threshold measure is the grey itself; every other grey must measure
    // exactly one less.
    std::vector<int> exact;
    for (int v = 0; v < 256; ++v) {
        const int measured = thresholdIntensity(v, v, v);
        // For a grey the two measures agree, so only the threshold one is compared with v.
        EXPECT_EQ(measured, rampIntensity(v, v, v)) << v;
        EXPECT_TRUE(measured == v || measured == v - 1) << v << " measures " << measured;
        if (measured == v)
            exact.push_back(v);
    }
    // 54 of the 256 greys measure themselves; 254 is one of them, while 255 drops to 254.
    EXPECT_EQ(exact.size(), 54u);
    for (int v : {0, 5, 10, 19, 20, 25, 100, 254})
        EXPECT_NE(std::find(exact.begin(), exact.end(), v), exact.end()) << v;
}

TEST(intensity, namedColours)
{
    struct row {
        int red, green, blue;
        int threshold, ramp;
    };
    // Each row is red, green, blue, then the threshold and ramp measures: green and blue swap 28
    // and 153 between the two, and red gives 73 in both.
    const row cases[] = {
        {0, 0, 0, 0, 0},           {255, 255, 255, 254, 254}, {255, 0, 0, 73, 73},
        {0, 255, 0, 28, 153},      {0, 0, 255, 153, 28},      {3, 3, 3, 2, 2},
        {128, 128, 128, 127, 127}, {100, 100, 100, 100, 100}, {101, 101, 101, 101, 101},
    };
    for (const row& c : cases) {
        EXPECT_EQ(thresholdIntensity(c.red, c.green, c.blue), c.threshold) << c.red << "," << c.green << "," << c.blue;
        EXPECT_EQ(rampIntensity(c.red, c.green, c.blue), c.ramp) << c.red << "," << c.green << "," << c.blue;
    }
}

TEST(intensity, channelsOutsideTheByteRangeAreHeldAtItsEnds)
{
    // Out-of-range channels are clamped: -5 and -1 read as 0; 300, 256 and 1000 read as 255.
    EXPECT_EQ(thresholdIntensity(-5, 300, 0), thresholdIntensity(0, 255, 0));
    EXPECT_EQ(rampIntensity(1000, -1, 256), rampIntensity(255, 0, 255));
}
