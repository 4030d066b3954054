// Picture work that needs the toolkit's image class: the thumbnail, the
// filtered preview and the working copy a conversion reads.
#pragma once

#include "app/conversionPipeline.h"
#include "core/rule/textArt.h"

#include <wx/image.h>

constexpr int thumbnailSize = 114;

// The picture stretched to 114 x 114 with the toolkit's default quality.
wxImage makeThumbnail(const wxImage& source);

// The thumbnail with the preview filter of the given cutoffs applied.
wxImage makePreview(const wxImage& source, const cutoffSet& cutoffs);

// The picture scaled to columns x rows; an invalid image when there is no
// picture or a size is 0 or less.
wxImage makeWorkingCopy(const wxImage& source, long columns, long rows);

// A view of an image's RGB bytes; a null view for an invalid image.
pixelGrid gridOf(const wxImage& image);

// The dialog's conversion: `picture` (an invalid picture reads as black)
// scaled to the request's grid and converted into `target`.
conversionStatus convertPicture(const wxImage& picture, conversionRequest& request, outputTarget& target);
