// SPDX-License-Identifier: GPL-3.0-or-later
// Fitting the art to the window: a binary search over the font sizes; and
// which columns a repaint draws.
#include "view/fontFit.h"

#include <algorithm>

namespace {

bool fits(const cellMetrics& cell, std::size_t columns, std::size_t rows, int areaWidth, int areaHeight)
{
    return (long long)(columns)*cell.width <= areaWidth && (long long)(rows)*cell.height <= areaHeight;
}

} // namespace

int fittedFontSize(std::size_t columns, std::size_t rows, int areaWidth, int areaHeight,
                   const std::function<cellMetrics(int size)>& measure)
{
    int low = smallestFontSize, high = largestFontSize; // the answer lies in [low, high]
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (fits(measure(middle), columns, rows, areaWidth, areaHeight))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

columnSpan columnsToDraw(int left, int right, int cellWidth)
{
    if (cellWidth <= 0)
        return columnSpan();
    return columnSpan{std::size_t(std::max(0, left / cellWidth - 1)), std::size_t(std::max(0, right / cellWidth + 1))};
}
