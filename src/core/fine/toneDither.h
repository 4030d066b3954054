// SPDX-License-Identifier: GPL-3.0-or-later
// Spreading each cell's leftover tone so that areas between two of the
// ramp's inks come out right on average.
//
// The rules: `ordered` adds to each cell's tone a share of one ramp step from
// a 4 x 4 Bayer matrix, (m + 0.5) / 16 - 0.5 for the matrix entry m at the
// cell's column and row, so that neighbouring cells of one grey round
// different ways. `diffusion` carries each cell's error, the ink it asked
// for less the ink of the glyph it got, to the cells not yet chosen (Floyd
// and Steinberg's shares: 7/16 to the right, 3/16, 5/16 and 1/16 to the
// row below, left to right), so that the ink of a region matches its tone.
#pragma once

#include <vector>

enum class ditherMode { none, ordered, diffusion };

class toneDither {
public:
    toneDither(ditherMode chosen, int columns);

    // The ink to add to the cell at (column, row), before choosing it;
    // `step` is the ramp's mean step in ink. Cells come row by row.
    float shiftFor(int column, int row, float step) const;

    // The cell's glyph came out `error` ink short (negative: too dark) of
    // what it asked for, the shift included.
    void carry(int column, float error);

    // After each row. Only diffusion changes the ditherer as cells come, so
    // the others may serve several threads at once.
    void nextRow();

private:
    ditherMode mode;
    std::vector<float> thisRow; // the error carried into each cell, one cell either side
    std::vector<float> nextRowErrors;
};
