// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/autoLevels.h"
#include "core/rule/intensity.h"
#include "core/rule/textArt.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A histogram from (intensity, pixels) pairs.
intensityHistogram histogramWith(const std::vector<std::pair<int, std::uint64_t>>& levels)
{
    intensityHistogram counts{};
    for (const auto& [level, pixels] : levels)
        counts[std::size_t(level)] += pixels;
    return counts;
}

// One pixel at each intensity from `first` to `last`.
intensityHistogram evenlyFrom(int first, int last)
{
    std::vector<std::pair<int, std::uint64_t>> levels;
    for (int level = first; level <= last; ++level)
        levels.emplace_back(level, 1);
    return histogramWith(levels);
}

void expectCutoffs(const std::optional<cutoffSet>& got, const cutoffSet& expected, const char* what)
{
    ASSERT_TRUE(got.has_value()) << what;
    EXPECT_EQ(got->lower, expected.lower) << what;
    EXPECT_EQ(got->median, expected.median) << what;
    EXPECT_EQ(got->upper, expected.upper) << what;
}

} // namespace

TEST(autoLevels, percentilesMovedApartUntilTheyRise)
{
    struct row {
        const char* what;
        intensityHistogram counts;
        givenCutoffs given;
        cutoffSet expected;
    };
    const row cases[] = {
        // 50 pixels: the 1st, 25th and 49th.
        {"low contrast", evenlyFrom(100, 149), {}, {100, 124, 148}},
        {"full range", evenlyFrom(0, 254), {}, {5, 127, 249}},
        // The median lands on the lower and moves one up.
        {"a few outliers stay out", histogramWith({{0, 1}, {80, 98}, {120, 98}, {254, 1}}), {}, {80, 81, 120}},
        {"all black", histogramWith({{0, 9}}), {}, {0, 1, 2}},
        // White paper fills the top: the median goes below it, the upper onto it.
        {"all white", histogramWith({{254, 9}}), {}, {252, 253, 254}},
        {"a line drawing on white", histogramWith({{0, 5}, {120, 5}, {254, 90}}), {}, {0, 253, 254}},
        {"white paper under half the picture", histogramWith({{30, 60}, {254, 40}}), {}, {30, 31, 254}},
        {"empty", intensityHistogram{}, {}, {0, 1, 2}},
        {"two levels", histogramWith({{10, 50}, {200, 50}}), {}, {10, 11, 200}},
        {"a given lower pushes the others up", evenlyFrom(100, 149), {200, {}, {}}, {200, 201, 202}},
        {"a given upper pushes the others down", evenlyFrom(100, 149), {{}, {}, 120}, {100, 119, 120}},
        {"all given", evenlyFrom(100, 149), {10, 20, 30}, {10, 20, 30}},
    };
    for (const row& c : cases)
        expectCutoffs(levelsFromHistogram(c.counts, c.given), c.expected, c.what);
}

TEST(autoLevels, givenCutoffsThatLeaveNoRoomAreRefusedForAnyPicture)
{
    const givenCutoffs refused[] = {{{}, 0, {}}, {5, {}, 6}, {{}, 256, {}}, {{}, {}, 1}, {30, 20, {}}, {255, {}, {}}};
    for (const givenCutoffs& given : refused) {
        EXPECT_FALSE(levelsFromHistogram(intensityHistogram{}, given).has_value());
        EXPECT_FALSE(levelsFromHistogram(evenlyFrom(0, 254), given).has_value());
    }
}

// The histogram counts each pixel of the grid at its ramp intensity; no
// pixels, no counts.
TEST(autoLevels, histogramOfAGrid)
{
    const unsigned char pixels[] = {0, 0, 0, 255, 255, 255, 255, 255, 255, 200, 10, 30};
    const intensityHistogram counts = histogramOf(pixelGrid{2, 2, pixels});
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[std::size_t(rampIntensity(255, 255, 255))], 2u);
    EXPECT_EQ(counts[std::size_t(rampIntensity(200, 10, 30))], 1u);
    const intensityHistogram none = histogramOf(pixelGrid{2, 2, nullptr});
    for (const std::uint64_t count : none)
        EXPECT_EQ(count, 0u);
}

// What the mend is for: the white of a drawing on white paper comes out blank
// in the art, its strokes dark.
TEST(autoLevels, whitePaperStaysBlank)
{
    std::vector<unsigned char> pixels(3 * 20, 255);
    for (int i = 0; i < 3; ++i)
        pixels[std::size_t(i)] = 0; // one black stroke cell
    const pixelGrid grid{20, 1, pixels.data()};
    std::optional<cutoffSet> levels = levelsFromHistogram(histogramOf(grid), givenCutoffs());
    ASSERT_TRUE(levels.has_value());
    stringSink art;
    ASSERT_TRUE(writeTextArt(grid, 20, 1, *levels, splitRamp(defaultLightRamp), splitRamp(defaultDarkRamp), art));
    EXPECT_EQ(art.bytes, "#" + std::string(19, ' ') + "\r\n");
}
