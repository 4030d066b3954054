// SPDX-License-Identifier: GPL-3.0-or-later
// Turning a decoded picture the way its file says it is to be shown, so that
// every load hands on the upright picture.
#pragma once

#include "formats/pictureOrientation.h"

#include <wx/image.h>

// The picture as shown: `stored` turned and mirrored by `turn`, alpha and
// mask colour included. An invalid image when there is no memory for it.
wxImage uprightPicture(const wxImage& stored, pictureOrientation turn);

// What is left to do after the toolkit's TIFF decoder, which applies the
// mirrors of tag 274 itself but not its turns.
pictureOrientation orientationLeftAfterTiffDecoder(pictureOrientation turn);
