// SPDX-License-Identifier: GPL-3.0-or-later
// The fine style: a picture's art made cell by cell from the area under each
// cell, in the steps of its own units: areaSampler (the sub-cells), toneLevels
// (the picture's black and white), glyphChooser (tone and shape, on a page)
// or twoColourCell (two colours a cell), and toneDither.
#pragma once

#include "core/fine/areaSampler.h"
#include "core/fine/glyphSet.h"
#include "core/fine/styledArt.h"
#include "core/fine/toneDither.h"
#include "core/fine/toneLevels.h"
#include "core/rule/conversionTypes.h"

#include <vector>

struct fineSettings {
    symbolSet shapes = symbolSet::ascii;
    std::vector<char32_t> ramp; // the tone ramp in any order; empty: taken from `shapes`
    bool rampOnly = false;      // the ramp's characters alone, no shapes besides
    bool lightPage = true;      // on a page: dark ink on light, or light ink on dark
    bool twoColours = false;    // each cell its own ink and paper colour
    ditherMode dither = ditherMode::none;
    // Threads that make rows at once; error diffusion, which carries from
    // row to row, takes one.
    unsigned threads = 1;
};

// The art of columns x rows cells of `picture`, which may be any size (a null
// picture reads as black), made a band of rows at a time so that large art
// need not be held whole. `picture` must outlive it.
class fineArtMaker {
public:
    fineArtMaker(const pixelGrid& picture, int artColumns, int artRows, const fineSettings& chosen);

    bool finished() const { return nextRow >= rows; }
    // The next `count` rows (fewer at the end).
    styledArt nextRows(int count);

private:
    // Rows [first, end) of the picture into rows from `first - bandStart` on of `art`.
    void makeRows(int first, int end, int bandStart, styledArt& art);

    fineSettings settings;
    int columns;
    int rows;
    int nextRow = 0;
    glyphChoices choices;
    toneLevels levels;
    areaSampler sampler;
    toneDither dither;
    float inkOfLightness[256];
};

// The whole art at once.
styledArt makeFineArt(const pixelGrid& picture, int columns, int rows, const fineSettings& settings);
