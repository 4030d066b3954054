// SPDX-License-Identifier: GPL-3.0-or-later
#include "loader/pictureLoader.h"

wxImage imageOf(decodedPixels&& pixels)
{
    if (!pixels.rgb || pixels.width == 0 || pixels.height == 0)
        return wxImage();
    // The image frees both blocks with free(), as they were allocated.
    wxImage image(int(pixels.width), int(pixels.height), pixels.rgb.release(), false);
    if (pixels.alpha)
        image.SetAlpha(pixels.alpha.release(), false);
    if (pixels.hasMask)
        image.SetMaskColour(pixels.mask[0], pixels.mask[1], pixels.mask[2]);
    return image;
}

loadResult pictureLoader::load(const wxString& path, const gridRequest& wanted, const loadCanceller* canceller)
{
    loadResult result;
    // Only the pixelLoad part is assigned, then its pixels move into the image, which leaves
    // result.pixels empty.
    static_cast<pixelLoad&>(result) = pixels.load(path, wanted, canceller);
    result.picture = imageOf(std::move(result.pixels));
    return result;
}
