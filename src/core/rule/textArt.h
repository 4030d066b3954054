// SPDX-License-Identifier: GPL-3.0-or-later
// The plain-text picture: the ramps, the grid size limit and the writer of
// the whole text. The cell rule it follows is written out in cellRule.h.
#pragma once

#include "core/rule/byteSink.h"
#include "core/rule/conversionTypes.h"

#include <string_view>

// Splits UTF-8 text into characters (a malformed byte counts as one character).
rampText splitRamp(std::string_view utf8);

// The built-in ramps, used whenever a ramp field and its stored setting are empty.
extern const char* const defaultLightRamp; // "*+~-. ", ending in a space
extern const char* const defaultDarkRamp;  // "#RP&$"

// Writes max(rows,0) lines of max(columns,0) characters, each line ended by CR
// LF, by the cell rule of cellRule.h. `grid` must be columns x rows when it
// holds pixels. Both ramps must be non-empty. The cells write the cutoff
// bounds back into `cutoffs`. Returns false when the sink failed (the output
// is then incomplete).
[[nodiscard]] bool writeTextArt(const pixelGrid& grid, long columns, long rows, cutoffSet& cutoffs,
                                const rampText& light, const rampText& dark, byteSink& out);
