// SPDX-License-Identifier: GPL-3.0-or-later
// The tuned plain-text writer: the cell rule of cellRule.h as per-conversion
// tables, fed by the weighted sums of 32 pixels at a time and written straight
// into the output buffer. Same arguments and bytes as cellRule::writeTextArtByRule,
// which kernelParityTest.cpp holds it to.
#pragma once

#include "core/rule/byteSink.h"
#include "core/rule/conversionTypes.h"

namespace kernels {

[[nodiscard]] bool writeTextArtTuned(const pixelGrid& grid, long columns, long rows, cutoffSet& cutoffs,
                                     const rampText& light, const rampText& dark, byteSink& out);

} // namespace kernels
