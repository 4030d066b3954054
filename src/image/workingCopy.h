// The working copy a conversion reads: the picture scaled to the grid with
// the toolkit's default quality, and a view of its RGB bytes. Shared by the
// full decoder, which scales there for the converter, and the dialog.
#pragma once

#include "core/rule/conversionTypes.h"

#include <wx/image.h>

// The picture scaled to columns x rows; an invalid image when there is no
// picture or a size is 0 or less.
wxImage makeWorkingCopy(const wxImage& source, long columns, long rows);

// A view of an image's RGB bytes; a null view for an invalid image.
pixelGrid pixelGridOf(const wxImage& image);
