// SPDX-License-Identifier: GPL-3.0-or-later
// The glyphs a fine-style cell may take, prepared for choosing: their ink
// from the font's table, the share of the cell each covers in its sub-cells,
// and which of them make the tone ramp.
//
// The rule: the tone ramp is ordered by measured ink, whatever order its
// characters were given in, and characters the table does not know are left
// out (their ink is unknown). Without a ramp of its own, the tone ramp is
// taken from the shape set: for each of `toneLevels` inks evenly spaced from
// none to the set's darkest, the glyph nearest in ink, the evenest-looking
// one (least spread over its sub-cells) among those within half a level.
#pragma once

#include "core/fine/inkTable.h"

#include <vector>

enum class symbolSet { ascii, blocks, braille, all };

struct preparedGlyph {
    char32_t glyph = U' ';
    float ink = 0;               // share of the cell, 0..1
    float coverage[inkSubCells]; // each sub-cell's share, 0..1
    float shape[inkSubCells];    // coverage less its mean, scaled to length 1; zeros for an even glyph
    float coverageSquares = 0;   // the sum of coverage squared
    float coverageSum = 0;       // the sum of coverage
    bool inRamp = false;         // one of the tone ramp's
};

struct glyphChoices {
    std::vector<preparedGlyph> glyphs; // by ink, lightest first
    std::vector<std::size_t> ramp;     // where those of the tone ramp are in `glyphs`, by ink
    float darkest = 0;                 // the tone ramp's largest ink
    float step = 1;                    // the tone ramp's mean spacing in ink
};

// Whether the shape set holds the glyph.
bool inSymbolSet(symbolSet set, char32_t glyph);

// The tone levels of a ramp taken from a shape set.
constexpr int defaultToneLevels = 20;

// `ramp` by ink, unknown characters left out.
std::vector<char32_t> rampByInk(const std::vector<char32_t>& ramp);

// The ramp taken from a shape set (see above).
std::vector<char32_t> evenRampOf(symbolSet set, int toneLevels = defaultToneLevels);

// The shapes of `set` together with the tone ramp `ramp` (by ink), or with
// `rampOnly` the ramp alone; an empty ramp is taken from the set.
glyphChoices prepareChoices(symbolSet set, std::vector<char32_t> ramp, bool rampOnly = false);

// The same glyphs for cells of two colours: the shape set only, and a space.
glyphChoices prepareTwoColourChoices(symbolSet set);
