#include "core/rule/textArt.h"

#include "core/rule/kernels/textArtKernel.h"
#include "core/text/utf8Text.h"

#include <algorithm>

const char* const defaultLightRamp = "*+~-. ";
const char* const defaultDarkRamp = "#RP&$";

rampText splitRamp(std::string_view utf8)
{
    return splitUtf8Characters(utf8);
}

bool gridSizeFits(long long columns, long long rows)
{
    if (rows <= 0)
        return true;
    if (columns > maxGridCells)
        return false;
    const long long perRow = std::max(columns, 0LL) + 1; // a line end counts as one cell
    return perRow <= maxGridCells / rows;
}

// The tuned kernel; cellRule::writeTextArtByRule gives the same bytes cell by cell.
bool writeTextArt(const pixelGrid& grid, long columns, long rows, cutoffSet& cutoffs, const rampText& light,
                  const rampText& dark, byteSink& out)
{
    return kernels::writeTextArtTuned(grid, columns, rows, cutoffs, light, dark, out);
}
