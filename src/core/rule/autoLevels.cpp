// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/autoLevels.h"

#include "core/rule/intensity.h"

#include <algorithm>

namespace {

// The least intensity at or below which at least `percent` of the pixels
// measure (at least one pixel).
int percentile(const intensityHistogram& counts, std::uint64_t total, int percent)
{
    const std::uint64_t rank = std::max<std::uint64_t>(1, (total * std::uint64_t(percent) + 99) / 100);
    std::uint64_t seen = 0;
    for (int level = 0; level < int(counts.size()); ++level) {
        seen += counts[std::size_t(level)];
        if (seen >= rank)
            return level;
    }
    return 0;
}

// The brightest intensity any pixel measures; 0 for none.
int brightestLevel(const intensityHistogram& counts)
{
    for (int level = int(counts.size()) - 1; level > 0; --level)
        if (counts[std::size_t(level)] > 0)
            return level;
    return 0;
}

} // namespace

intensityHistogram histogramOf(const pixelGrid& grid)
{
    intensityHistogram counts{};
    if (!grid.rgb || grid.width <= 0 || grid.height <= 0)
        return counts;
    const std::size_t pixels = std::size_t(grid.width) * std::size_t(grid.height);
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* pixel = grid.rgb + 3 * i;
        ++counts[std::size_t(rampIntensity(pixel[0], pixel[1], pixel[2]))];
    }
    return counts;
}

std::optional<cutoffSet> levelsFromHistogram(const intensityHistogram& counts, const givenCutoffs& given)
{
    std::uint64_t total = 0;
    for (const std::uint64_t count : counts)
        total += count;
    const auto at = [&](int percent) { return total == 0 ? 0 : percentile(counts, total, percent); };
    // Each chosen one starts where it leaves room for the others within 0..256.
    int lower = given.lower.value_or(std::min(at(2), 254));
    int median = given.median.value_or(std::clamp(at(50), 1, 255));
    int upper = given.upper.value_or(std::max(at(98), 2));
    // A background of the brightest level (white paper) that fills half the
    // picture would put the median on it, and the paper on the dark ramp:
    // the median goes just below it and the upper onto it, so that the
    // paper is whitened and stays blank.
    if (const int top = brightestLevel(counts);
        !given.median && !given.upper && total > 0 && top >= 2 && at(50) >= top) {
        median = top - 1;
        upper = top;
        if (!given.lower)
            lower = std::min(lower, top - 2);
    }
    // Upwards from the lower, then downwards from the upper; given ones stay.
    if (!given.median)
        median = std::max(median, lower + 1);
    if (!given.upper)
        upper = std::max(upper, median + 1);
    if (!given.median)
        median = std::min(median, upper - 1);
    if (!given.lower)
        lower = std::min(lower, median - 1);
    if (!(0 <= lower && lower < median && median < upper && upper <= 256))
        return std::nullopt;
    return cutoffSet{lower, median, upper};
}
