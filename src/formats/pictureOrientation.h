// SPDX-License-Identifier: GPL-3.0-or-later
// How a picture is meant to be shown: the Exif orientation a JPEG (APP1), a
// PNG (eXIf), a WebP (EXIF) or a TIFF (tag 274) carries. Phones store the
// picture as the sensor saw it and say here how to turn it upright. Like the
// header checks, this only reads: every walk ends at the file's last byte.
#pragma once

#include "formats/pictureHeader.h"

// The eight Exif orientations: where the stored picture's first row and
// column go when it is shown.
enum class pictureOrientation {
    upright = 1,
    mirrored = 2,            // left and right swapped
    upsideDown = 3,          // turned half a turn
    flipped = 4,             // top and bottom swapped
    transposed = 5,          // mirrored across the top-left to bottom-right diagonal
    turnedClockwise = 6,     // shown turned a quarter turn clockwise
    transverse = 7,          // mirrored across the other diagonal
    turnedAnticlockwise = 8, // shown turned a quarter turn anticlockwise
};

// The orientation the file asks for; upright when it names none, names one
// out of range, or its format carries none.
pictureOrientation orientationOf(pictureFormat format, byteSource& source);

// The orientation a HEIF file's (AVIF, HEIC) transform properties give: a
// rotation of `quarterTurns` quarter turns anticlockwise (irot), then,
// when `mirrored`, a mirror (imir) that swaps left and right (`mirrorMode` 1)
// or top and bottom (0), in that order, as the format lays them down.
pictureOrientation heifOrientation(unsigned quarterTurns, bool mirrored, unsigned mirrorMode);

// Whether the upright picture's width is the stored picture's height.
inline bool swapsSides(pictureOrientation turn)
{
    return int(turn) >= 5;
}
