// SPDX-License-Identifier: GPL-3.0-or-later
// How bright the picture's black and white are, so that its own range spans
// the tone ramp.
//
// The rule: black is the lightness at or below which 1% of the pixels lie,
// white the one at or above which 1% lie; between them the ink wanted rises
// evenly from none (the page's own shade) to the ramp's darkest. So a white
// background stays blank on a light page and a black one on a dark page. A
// picture whose range is narrower than a tenth of the scale keeps the whole
// scale instead: a flat grey is drawn with the ink of its own grey.
#pragma once

#include "core/rule/conversionTypes.h"

struct toneLevels {
    float black = 0; // lightness 0..1
    float white = 1;

    // The share of the darkest ink a sub-cell of this lightness wants: dark
    // parts take ink on a light page, light parts on a dark page.
    float inkWanted(float lightness, bool lightPage) const;
};

toneLevels levelsOfPicture(const pixelGrid& picture);
