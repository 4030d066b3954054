// SPDX-License-Identifier: GPL-3.0-or-later
// The font size at which the whole art fits the window, found by measuring
// the cell at candidate sizes. No toolkit: the caller measures.
#pragma once

#include <cstddef>
#include <functional>

struct cellMetrics {
    int width = 0;  // one cell's advance, pixels
    int height = 0; // one line, pixels
};

// The sizes the viewer offers, in points.
constexpr int smallestFontSize = 2;
constexpr int largestFontSize = 144;

// The largest whole size from smallestFontSize to largestFontSize at which
// `columns` cells fit `areaWidth` and `rows` lines fit `areaHeight`; the
// smallest when none does. The cell is assumed to grow with the size.
int fittedFontSize(std::size_t columns, std::size_t rows, int areaWidth, int areaHeight,
                   const std::function<cellMetrics(int size)>& measure);

// The columns to draw for the pixels `left` to `right` (both included) of
// cells `cellWidth` apart: from one before the first the area meets, since a
// wide character there reaches into the area, to one past the last; `end`
// is not clipped to any line.
struct columnSpan {
    std::size_t first = 0, end = 0;
};
columnSpan columnsToDraw(int left, int right, int cellWidth);
