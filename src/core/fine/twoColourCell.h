// SPDX-License-Identifier: GPL-3.0-or-later
// A cell drawn in two colours, a glyph's ink over its own paper.
//
// The rule: the cell's sub-cells are split into two colours by 2-means
// (started from its darker and lighter halves); each sub-cell's place
// between them, t in 0..1, is what a glyph's coverage should follow. The
// glyph is the one whose coverage c comes nearest t, or 1 - t with the
// colours swapped (least squares over the sub-cells). Then ink and paper
// are refitted to that glyph: the two colours that, mixed by its coverage,
// come nearest the sub-cells (least squares, per channel). A cell without
// contrast, or one whose best glyph leaves more than 80% of its spread
// unexplained, is a space on paper of its mean colour.
#pragma once

#include "core/fine/areaSampler.h"
#include "core/fine/glyphSet.h"
#include "core/fine/styledArt.h"

// `samples`: inkSubCells colours. `choices` from prepareTwoColourChoices.
styledCell splitCell(const glyphChoices& choices, const sampleColour* samples);
