// SPDX-License-Identifier: GPL-3.0-or-later
// The handlers of the picture formats the programs read, the toolkit's own
// and ours for GIF, WebP, AVIF, HEIC and SVG: their registration, and the
// pixel limit they are held to.
#pragma once

#include "image/bitmapTypes.h"

#include <wx/image.h>

#include <cstdint>

// The most pixels our handlers may decode into `image` (set on it before its
// LoadFile): libheif's and libavif's own limits are set from it, and an SVG
// is drawn no larger. Without it, as much as the toolkit holds.
void setPixelLimit(wxImage& image, std::uint64_t maxPixels);
std::uint64_t pixelLimitOf(const wxImage& image);

// Registers every handler once; call it wherever the toolkit's own handlers
// were registered (it does that too). Needs the toolkit initialised.
void addPictureHandlers();
