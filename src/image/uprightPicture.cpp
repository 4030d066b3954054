// SPDX-License-Identifier: GPL-3.0-or-later
// Moves each stored pixel to where the orientation shows it.

#include "image/uprightPicture.h"

#include <algorithm>
#include <cstddef>

namespace {

struct pixelPlace {
    int x;
    int y;
};

// Where the stored pixel (x, y) of a width x height picture is shown.
pixelPlace shownPlace(pictureOrientation turn, int x, int y, int width, int height)
{
    // In the sideways cases the shown picture is height wide; e.g. turnedClockwise in a 4 x 2
    // picture sends stored (0, 0) to (1, 0) and (3, 1) to (0, 3) of the 2 x 4 result.
    switch (turn) {
    case pictureOrientation::upright:
        break;
    case pictureOrientation::mirrored:
        return {width - 1 - x, y};
    case pictureOrientation::upsideDown:
        return {width - 1 - x, height - 1 - y};
    case pictureOrientation::flipped:
        return {x, height - 1 - y};
    case pictureOrientation::transposed:
        return {y, x};
    case pictureOrientation::turnedClockwise:
        return {height - 1 - y, x};
    case pictureOrientation::transverse:
        return {height - 1 - y, width - 1 - x};
    case pictureOrientation::turnedAnticlockwise:
        return {y, width - 1 - x};
    }
    // Upright breaks out of the switch to here, leaving the pixel where it is.
    return {x, y};
}

} // namespace

wxImage uprightPicture(const wxImage& stored, pictureOrientation turn)
{
    // Nothing to move: the upright case and an invalid image are returned as they are.
    if (turn == pictureOrientation::upright || !stored.IsOk())
        return stored;
    const int width = stored.GetWidth();
    const int height = stored.GetHeight();
    const bool sideways = swapsSides(turn);
    // Left uninitialised because the mapping is one to one, so the loop writes every shown pixel
    // exactly once.
    wxImage shown(sideways ? height : width, sideways ? width : height, false);
    if (!shown.IsOk())
        return wxImage();
    const bool alpha = stored.HasAlpha();
    if (alpha) {
        // Should the alpha plane fail to be allocated, the whole turn fails rather than losing
        // opacity.
        shown.SetAlpha();
        if (!shown.HasAlpha())
            return wxImage();
    }
    const unsigned char* rgb = stored.GetData();
    const unsigned char* opacity = stored.GetAlpha();
    unsigned char* toRgb = shown.GetData();
    unsigned char* toOpacity = shown.GetAlpha();
    // Destination rows are shown.GetWidth() long, which is the stored height after a sideways
    // turn.
    const std::size_t shownWidth = std::size_t(shown.GetWidth());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const pixelPlace to = shownPlace(turn, x, y, width, height);
            const std::size_t from = std::size_t(y) * std::size_t(width) + std::size_t(x);
            const std::size_t into = std::size_t(to.y) * shownWidth + std::size_t(to.x);
            std::copy(rgb + 3 * from, rgb + 3 * from + 3, toRgb + 3 * into);
            if (alpha)
                toOpacity[into] = opacity[from];
        }
    // The mask is a colour, not a place, so it carries over unchanged.
    if (stored.HasMask())
        shown.SetMaskColour(stored.GetMaskRed(), stored.GetMaskGreen(), stored.GetMaskBlue());
    return shown;
}

// libtiff reads the four turned orientations as their unturned partners
// (5 as 1, 6 as 2, 7 as 3, 8 as 4) and mirrors accordingly, so a transpose
// or transverse is what is left of them.
pictureOrientation orientationLeftAfterTiffDecoder(pictureOrientation turn)
{
    switch (turn) {
    case pictureOrientation::transposed:
    case pictureOrientation::transverse:
        return pictureOrientation::transposed;
    case pictureOrientation::turnedClockwise:
    case pictureOrientation::turnedAnticlockwise:
        return pictureOrientation::transverse;
    // Orientations without a turn are done by the decoder and need nothing more.
    default:
        return pictureOrientation::upright;
    }
}
