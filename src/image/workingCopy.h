// The working copy a conversion reads: the picture scaled to the grid with
// the toolkit's default quality, and a view of its RGB bytes. Shared by the
// full decoder, which scales there for the converter, and the dialog.
#pragma once

#include "core/rule/conversionTypes.h"
#include "core/size/gridScale.h"

#include <wx/image.h>

// Transparent pixels (by alpha, or the mask colour) laid over the colour
// asked for; the picture is opaque after. Before the scaling, as the
// streaming grid decoder lays each row over before it samples.
void layOverBackground(backgroundColour under, wxImage& picture);

// The picture scaled to columns x rows; an invalid image when there is no
// picture or a size is 0 or less.
wxImage makeWorkingCopy(const wxImage& source, long columns, long rows);

// A view of an image's RGB bytes; a null view for an invalid image.
pixelGrid pixelGridOf(const wxImage& image);
