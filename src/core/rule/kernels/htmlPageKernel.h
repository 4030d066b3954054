// SPDX-License-Identifier: GPL-3.0-or-later
// The tuned page writer: the black and white tests by weighted sum, and each
// cell put together from three fixed-size pieces out of digit tables, straight
// into the output buffer. Same arguments and bytes as cellRule::writeHtmlPageByRule,
// which kernelParityTest.cpp holds it to.
#pragma once

#include "core/rule/byteSink.h"
#include "core/rule/conversionTypes.h"

namespace kernels {

[[nodiscard]] bool writeHtmlPageTuned(const pixelGrid& grid, long columns, long rows, const cutoffSet& cutoffs,
                                      byteSink& out);

} // namespace kernels
