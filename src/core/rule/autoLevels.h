// SPDX-License-Identifier: GPL-3.0-or-later
// Cutoffs chosen from the picture itself: the lower at its 2nd percentile of
// ramp intensity, the median at its 50th and the upper at its 98th, so that
// a dull picture's few grey levels spread over both ramps' whole length. A
// picture on a white background keeps the background blank: when its
// brightest level holds the median, the median goes just below that level
// and the upper cutoff onto it.
#pragma once

#include "core/rule/conversionTypes.h"

#include <array>
#include <cstdint>
#include <optional>

// How many pixels measure each ramp intensity (cellRule.h), 0..255.
using intensityHistogram = std::array<std::uint64_t, 256>;

intensityHistogram histogramOf(const pixelGrid& grid);

// Cutoffs the user gave, which the chosen ones must fit around.
struct givenCutoffs {
    std::optional<int> lower;
    std::optional<int> median;
    std::optional<int> upper;
};

// The given cutoffs, and the others at their percentiles, moved apart where
// needed until lower < median < upper holds within 0..256. Nothing when the
// given ones leave no room for that, whatever the picture. An empty histogram
// counts as a picture of one black pixel.
std::optional<cutoffSet> levelsFromHistogram(const intensityHistogram& counts, const givenCutoffs& given);
