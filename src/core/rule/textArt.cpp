// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/textArt.h"

#include "core/rule/kernels/textArtKernel.h"
#include "core/text/utf8Text.h"

const char* const defaultLightRamp = "*+~-. ";
const char* const defaultDarkRamp = "#RP&$";

rampText splitRamp(std::string_view utf8)
{
    return splitUtf8Characters(utf8);
}

// The tuned kernel; cellRule::writeTextArtByRule gives the same bytes cell by cell.
bool writeTextArt(const pixelGrid& grid, long columns, long rows, cutoffSet& cutoffs, const rampText& light,
                  const rampText& dark, byteSink& out)
{
    return kernels::writeTextArtTuned(grid, columns, rows, cutoffs, light, dark, out);
}
