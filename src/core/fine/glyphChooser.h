// SPDX-License-Identifier: GPL-3.0-or-later
// The glyph of one cell on a page: the one whose ink comes nearest the
// cell's tone, unless another's shape follows the cell's edges closely enough
// to be worth the difference.
//
// The rule, for a cell whose sub-cells want the shares w of the ramp's
// darkest ink D (toneLevels), among the glyphs g of ink k and shape u
// (glyphSet.h), with s a tenth of D:
//
//   score(g) = ((D mean(w) + shift - k) / s)^2  +  B c (1 - u . q)
//
// where q is w less its mean, scaled to length 1, and c, the cell's
// contrast, is (the spread of w / 0.3)^2 up to 1. A flat cell (c near 0)
// thus takes the nearest ink of the tone ramp; a cell with an edge may take a
// glyph up to about sqrt(2B) tenths of D off its tone whose strokes lie
// along the edge. Glyphs outside the tone ramp take part only in cells of some
// contrast, so flat areas stay in the ramp's even texture. `shift` is the
// ink a ditherer adds.
#pragma once

#include "core/fine/glyphSet.h"

// The weight B of the shape against a tenth of the darkest ink in tone.
constexpr float shapeWeight = 4.0f;

struct glyphPick {
    const preparedGlyph* glyph = nullptr;
    float toneWanted = 0; // D mean(w) + shift, the ink the cell asked for
};

// `wanted`: inkSubCells shares 0..1. `choices` must hold at least one glyph
// of the tone ramp.
glyphPick chooseGlyph(const glyphChoices& choices, const float* wanted, float shift = 0);
