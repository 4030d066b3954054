// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog/imageOps.h"

#include "core/rule/preview.h"
#include "core/size/outputSize.h"

wxImage makeThumbnail(const wxImage& source)
{
    return source.Scale(thumbnailSize, thumbnailSize);
}

wxImage makePreview(const wxImage& source, const cutoffSet& cutoffs)
{
    wxImage preview = makeThumbnail(source);
    // The preview filter changes the thumbnail's pixels in place, all 114 x 114 = 12996 of them;
    // the source picture is left untouched.
    filterPreview(preview.GetData(), std::size_t(thumbnailSize) * thumbnailSize, cutoffs);
    return preview;
}

conversionStatus convertPicture(const wxImage& picture, conversionRequest& request, outputTarget& target)
{
    if (!gridSizeFits(request.columns, request.rows))
        return conversionStatus::gridTooLarge;
    const wxImage working = makeWorkingCopy(picture, request.columns, request.rows);
    // An invalid working copy counts as out of memory only when there was a valid picture and a
    // grid of at least 1 x 1; an invalid picture goes on and reads as black.
    if (picture.IsOk() && request.columns > 0 && request.rows > 0 && !working.IsOk())
        return conversionStatus::outOfMemory;
    return convertGrid(pixelGridOf(working), request, target);
}
