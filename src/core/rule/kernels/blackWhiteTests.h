// SPDX-License-Identifier: GPL-3.0-or-later
// The black and white tests of cellRule.h in the form the kernels tabulate:
// by threshold intensity, and the range of threshold weighted sums that
// surely leaves a pixel alone.
#pragma once

#include "core/rule/conversionTypes.h"
#include "core/rule/kernels/intensityKernel.h"

#include <algorithm>

namespace kernels {

enum class testOutcome : unsigned char { keepsColour, turnsBlack, turnsWhite, undecided };

// What the tests do to a pixel of threshold intensity `measured`. A pixel
// turned black is measured again (black measures 0) for the white test.
inline testOutcome testOutcomeOf(int measured, const cutoffSet& cutoffs)
{
    testOutcome outcome = testOutcome::keepsColour;
    if (measured <= cutoffs.lower) {
        outcome = testOutcome::turnsBlack;
        measured = thresholdIntensityTuned(0, 0, 0);
    }
    if (measured >= cutoffs.upper)
        outcome = testOutcome::turnsWhite;
    return outcome;
}

// The tests leave a pixel alone when its threshold intensity lies above the
// lower cutoff and below the upper one. A pixel whose threshold weighted sum
// lies strictly between `above` and `below` surely does.
struct keptSums {
    int above;
    int below;
};

// A sum above 100 (lower + 1) gives an intensity of at least lower + 1, even
// where a multiple of 100 is taken one lower, and a sum below
// 100 max(upper, lower + 1) gives less than upper. Clamped to the sums that
// occur, which keeps both bounds within 16 bits.
//
// Out of line on purpose: where GCC sees how these bounds are made, it turns
// the page kernel's two well-predicted tests per cell into a branch and a
// conditional move, and that kernel loses about a tenth of its speed.
__attribute__((noinline)) inline keptSums keptThresholdSums(const cutoffSet& cutoffs)
{
    const auto clampedSum = [](long long intensity) { return int(std::clamp(100 * intensity, 0LL, 100LL * 256)); };
    const long long firstKept = cutoffs.lower + 1LL;
    return keptSums{clampedSum(firstKept), clampedSum(std::max<long long>(cutoffs.upper, firstKept))};
}

} // namespace kernels
