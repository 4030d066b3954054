#include "core/rule/autoLevels.h"
#include "core/rule/intensity.h"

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
        {"all white", histogramWith({{254, 9}}), {}, {254, 255, 256}},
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
