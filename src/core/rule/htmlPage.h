// SPDX-License-Identifier: GPL-3.0-or-later
// The coloured-asterisk page: one line of HTML, one <font> element per cell.
#pragma once

#include "core/rule/byteSink.h"
#include "core/rule/textArt.h"

// Writes the whole page for a grid of `rows` x `columns` cells by the page
// cell of cellRule.h; only the lower and upper cutoffs take part (inclusive
// black and white tests). Returns false when the sink failed.
[[nodiscard]] bool writeHtmlPage(const pixelGrid& grid, long columns, long rows, const cutoffSet& cutoffs,
                                 byteSink& out);
