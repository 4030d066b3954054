// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fine/toneDither.h"

#include <algorithm>

namespace {

// Each of 0..15 appears once. Entry 0 shifts a cell by 0.5/16 - 0.5 = -0.46875 of a step and entry
// 15 by +0.46875, so one 4 x 4 block's shifts average to zero.
constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

} // namespace

// Each error row has one spare slot at either end, and a cell's slot is column + 1, so carry can
// reach column - 1 and column + 1 at the edges without checks.
toneDither::toneDither(ditherMode chosen, int columns)
    : mode(chosen), thisRow(std::size_t(std::max(columns, 0)) + 2, 0.0f), nextRowErrors(thisRow.size(), 0.0f)
{
}

float toneDither::shiftFor(int column, int row, float step) const
{
    switch (mode) {
    case ditherMode::ordered:
        return ((float(bayer[row & 3][column & 3]) + 0.5f) / 16.0f - 0.5f) * step;
    case ditherMode::diffusion:
        return thisRow[std::size_t(column) + 1];
    case ditherMode::none:
        break;
    }
    return 0.0f;
}

void toneDither::carry(int column, float error)
{
    if (mode != ditherMode::diffusion)
        return;
    const std::size_t at = std::size_t(column) + 1;
    thisRow[at + 1] += error * 7.0f / 16.0f;
    nextRowErrors[at - 1] += error * 3.0f / 16.0f;
    nextRowErrors[at] += error * 5.0f / 16.0f;
    nextRowErrors[at + 1] += error * 1.0f / 16.0f;
}

void toneDither::nextRow()
{
    if (mode != ditherMode::diffusion)
        return; // nothing carried: rows may then be made side by side
    // The errors gathered for the row below become the current ones, and the old buffer is cleared
    // to collect the following row's.
    std::swap(thisRow, nextRowErrors);
    std::fill(nextRowErrors.begin(), nextRowErrors.end(), 0.0f);
}
