// SPDX-License-Identifier: GPL-3.0-or-later
// The working copy a conversion reads: the picture's stored colours scaled to
// the grid by the rule of gridScaler (block means or nearest pixels, alpha
// playing no part), and a view of its RGB bytes. Shared by the full decoder,
// which scales there for the converter, and the dialog.
#pragma once

#include "core/rule/conversionTypes.h"
#include "core/size/gridScale.h"

#include <wx/image.h>

// Transparent pixels (by alpha, or the mask colour) laid over the colour
// asked for; the picture is opaque after. Before the scaling, as the
// streaming grid decoder lays each row over before it samples.
void layOverBackground(backgroundColour under, wxImage& picture);

// The picture scaled to columns x rows; an invalid image when there is no
// picture, a size is 0 or less, or memory runs short.
wxImage makeWorkingCopy(const wxImage& source, long columns, long rows);

// A view of an image's RGB bytes; a null view for an invalid image.
pixelGrid pixelGridOf(const wxImage& image);
