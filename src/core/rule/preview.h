// SPDX-License-Identifier: GPL-3.0-or-later
// The live preview's filter: strict black, white and inverted pixels.
#pragma once

#include "core/rule/textArt.h"

#include <cstddef>

// Filters `pixelCount` RGB pixels in place: threshold intensity below lower ->
// black; above upper -> white; equal to median -> inverted.
void filterPreview(unsigned char* rgb, std::size_t pixelCount, const cutoffSet& cutoffs);
