// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's picture work on the toolkit's image: the thumbnail, the
// filtered preview and the conversion of the whole picture.
#pragma once

#include "app/conversionPipeline.h"
#include "core/rule/textArt.h"
#include "image/workingCopy.h"

#include <wx/image.h>

constexpr int thumbnailSize = 114;

// The picture stretched to 114 x 114 with the toolkit's default quality.
wxImage makeThumbnail(const wxImage& source);

// The thumbnail with the preview filter of the given cutoffs applied.
wxImage makePreview(const wxImage& source, const cutoffSet& cutoffs);

// The dialog's conversion: `picture` (an invalid picture reads as black)
// scaled to the request's grid and converted into `target`.
[[nodiscard]] conversionStatus convertPicture(const wxImage& picture, conversionRequest& request, outputTarget& target);
