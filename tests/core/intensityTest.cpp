/*
 * Tests the threshold and ramp intensity measures of an RGB colour. The exhaustive test walks all
 * 16,777,216 colours. It requires the fast measures to agree with their extended and inline forms
 * and with the weighted-sum shortcut, and it counts where a plain double evaluation would differ.
 * The other tests pin greys, a table of named colours and the clamping of channels outside 0..255.
 */
#include "core/intensity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// What a naive port would write: every product and sum rounded to double.
int plainDouble(int first, int second, int third)
{
    // int() truncates toward zero, so a product sum such as 255 * 0.29 = 73.95 gives 73; the
    // weights apply to the arguments in the order they are passed.
    return int(first * 0.29 + second * 0.6 + third * 0.11);
}

// The per-pixel loops rely on this: the decimal weighted sum decides the
// measure except at its multiples of 100, where one less is possible.
bool decidedBySum(int measure, int weightedSum)
{
    // The measure may be n, or n - 1 when the sum is an exact multiple of 100: a sum of 25500
    // gives n = 255 and also admits 254, while n > 0 keeps a zero sum from admitting -1.
    const int n = weightedSum / 100;
    return measure == n || (weightedSum % 100 == 0 && n > 0 && measure == n - 1);
}

} // namespace

// One pass over every colour checks the fast measures against the literal
// 80-bit evaluation and pins the figures that tell the two evaluations apart.
TEST(intensity, everyColourMatchesTheExtendedEvaluation)
{
    long thresholdMismatches = 0;
    long rampMismatches = 0;
    long sumMismatches = 0;
    long thresholdDiffersFromDouble = 0;
    long rampDiffersFromDouble = 0;
    int highest = 0;
    for (int red = 0; red < 256; ++red) {
        for (int green = 0; green < 256; ++green) {
            for (int blue = 0; blue < 256; ++blue) {
                const int threshold = thresholdIntensity(red, green, blue);
                const int ramp = rampIntensity(red, green, blue);
                thresholdMismatches += threshold != thresholdIntensityExtended(red, green, blue);
                rampMismatches += ramp != rampIntensityExtended(red, green, blue);
                thresholdMismatches += threshold != thresholdIntensityInline(red, green, blue);
                rampMismatches += ramp != rampIntensityInline(red, green, blue);
                // The threshold measure weights blue as the ramp weights green, so blue goes
                // second here; the named colours show it, with pure green measuring 28 and pure
                // blue 153.
                thresholdDiffersFromDouble += threshold != plainDouble(red, blue, green);
                rampDiffersFromDouble += ramp != plainDouble(red, green, blue);
                highest = std::max({highest, threshold, ramp});
                sumMismatches += !decidedBySum(threshold, thresholdWeightedSum(red, green, blue));
                sumMismatches += !decidedBySum(ramp, rampWeightedSum(red, green, blue));
            }
        }
    }
    EXPECT_EQ(thresholdMismatches, 0);
    EXPECT_EQ(rampMismatches, 0);
    // Both argument orders disagree with the double evaluation on the same number of colours,
    // 110785 of them.
    EXPECT_EQ(thresholdDiffersFromDouble, 110785);
    EXPECT_EQ(rampDiffersFromDouble, 110785);
    // No colour reaches 255: white measures 254.
    EXPECT_EQ(highest, 254);
    EXPECT_EQ(sumMismatches, 0);
}

TEST(intensity, greysMeasureThemselvesOnlyFor54Values)
{
    std::vector<int> exact;
    for (int v = 0; v < 256; ++v) {
        const int measured = thresholdIntensity(v, v, v);
        EXPECT_EQ(measured, rampIntensity(v, v, v)) << v;
        EXPECT_TRUE(measured == v || measured == v - 1) << v << " measures " << measured;
        if (measured == v)
            exact.push_back(v);
    }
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
    EXPECT_EQ(thresholdIntensity(-5, 300, 0), thresholdIntensity(0, 255, 0));
    EXPECT_EQ(rampIntensity(1000, -1, 256), rampIntensity(255, 0, 255));
}
