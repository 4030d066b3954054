// SPDX-License-Identifier: GPL-3.0-or-later
// The formats pictureHeaderFuzz chooses from, numbered by its first byte
// (fuzz/README.md lists the numbers). The corpus files were made with these
// numbers: a new format goes at the end, and none moves.
#pragma once

#include "formats/pictureFormats.h"

constexpr pictureFormat headerFuzzFormats[] = {
    pictureFormat::png,   pictureFormat::jpeg, pictureFormat::gif, pictureFormat::bmp,  pictureFormat::ico,
    pictureFormat::cur,   pictureFormat::ani,  pictureFormat::pnm, pictureFormat::pcx,  pictureFormat::tiff,
    pictureFormat::tga,   pictureFormat::iff,  pictureFormat::xpm, pictureFormat::webp, pictureFormat::avif,
    pictureFormat::other, pictureFormat::heic, pictureFormat::svg,
};
