// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/size/outputSize.h"

#include "core/size/numberText.h"

#include <algorithm>

// Any count of lines at or below zero yields no lines, so the grid fits whatever the columns are.
bool gridSizeFits(long long columns, long long rows)
{
    if (rows <= 0)
        return true;
    // Rejecting wide rows first keeps the line-end cell added below from overflowing.
    if (columns > maxGridCells)
        return false;
    // Negative columns give empty lines that still hold their line end.
    const long long perRow = std::max(columns, 0LL) + 1; // a line end counts as one cell
    // Dividing instead of multiplying keeps a huge row count from overflowing; 9,999 columns by
    // 10,000 rows gives 10,000 <= 10,000 and fits at exactly 100,000,000 cells.
    return perRow <= maxGridCells / rows;
}

namespace {

// The widest width whose height fits, searched by halving: heights grow with
// widths.
artSize fitTerminal(const terminalArea& terminal, int pictureWidth, int pictureHeight)
{
    // A terminal of one line or none still allows one row.
    const long maxRows = std::max(1L, terminal.lines - 1);
    const auto fits = [&](long width) { return heightLinesFor(width, pictureWidth, pictureHeight) <= maxRows; };
    long low = 1; // taken even when it does not fit: the art is never empty
    // Each character takes two cells, so half the columns is the widest width to try.
    long high = std::max(1L, terminal.columns / 2);
    while (low < high) {
        // Rounding the middle up makes every pass shrink the range; with low 3 and high 4,
        // rounding down would pick 3 again and loop forever.
        const long middle = low + (high - low + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    // The clamp covers width 1 not fitting, and a height that reads as 0 lines.
    const long rows = std::clamp(heightLinesFor(low, pictureWidth, pictureHeight), 1L, maxRows);
    return artSize{low, rows};
}

} // namespace

artSize chooseArtSize(const sizeRequest& request, int pictureWidth, int pictureHeight)
{
    if (request.width && request.height)
        return artSize{*request.width, *request.height};
    if (request.width)
        return artSize{*request.width, heightLinesFor(*request.width, pictureWidth, pictureHeight)};
    if (request.height)
        return artSize{widthCharactersFor(*request.height, pictureWidth, pictureHeight), *request.height};
    if (request.terminal)
        return fitTerminal(*request.terminal, pictureWidth, pictureHeight);
    return artSize{defaultWidthCharacters, heightLinesFor(defaultWidthCharacters, pictureWidth, pictureHeight)};
}

long charactersWithin(long columns, int cellColumns)
{
    // A cell width below 1 counts as 1, which avoids dividing by zero; 80 columns of one-column
    // cells hold 40 characters.
    return columns / (2L * std::max(cellColumns, 1));
}

terminalArea inCells(const terminalArea& area, int cellColumns)
{
    return terminalArea{area.columns / std::max(cellColumns, 1), area.lines};
}
