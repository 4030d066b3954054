// SPDX-License-Identifier: GPL-3.0-or-later
// The check of each picture format, one file each (pngHeader.cpp and so on),
// and what one format's check takes from another's (an icon holds a PNG or a
// bitmap, an animated cursor holds icons). checkPictureHeader picks the check
// by format.
#pragma once

#include "formats/byteReader.h"
#include "formats/headerVerdicts.h"

namespace headerChecks {

inline constexpr byte pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

[[nodiscard]] std::string readPngSize(byteSource& source, std::uint64_t start, std::uint32_t& width,
                                      std::uint32_t& height);
[[nodiscard]] headerVerdict checkPng(byteSource& source, std::uint64_t maxPixels);
[[nodiscard]] bool pngEnd(byteSource& source, std::uint64_t start, std::uint64_t& end);
[[nodiscard]] headerVerdict checkJpeg(byteSource& source, std::uint64_t maxPixels);
[[nodiscard]] headerVerdict checkGif(byteSource& source, std::uint64_t maxPixels);
[[nodiscard]] pictureStep checkDib(byteSource& source, std::uint64_t start, bool iconEntry, frameTally& tally);
[[nodiscard]] headerVerdict checkBmp(byteSource& source, std::uint64_t maxPixels);
[[nodiscard]] pictureStep checkIconAt(byteSource& source, std::uint64_t base, frameTally& tally);
[[nodiscard]] headerVerdict checkIcon(byteSource& source, std::uint64_t maxPixels);
[[nodiscard]] headerVerdict checkAni(byteSource& source, std::uint64_t maxPixels);
[[nodiscard]] headerVerdict checkPnm(byteSource& source, std::uint64_t maxPixels);
[[nodiscard]] headerVerdict checkPcx(byteSource& source, std::uint64_t maxPixels);
[[nodiscard]] headerVerdict checkTga(byteSource& source, std::uint64_t maxPixels);
[[nodiscard]] headerVerdict checkTiff(byteSource& source, std::uint64_t maxPixels);
[[nodiscard]] headerVerdict checkIff(byteSource& source, std::uint64_t maxPixels);
[[nodiscard]] headerVerdict checkXpm(byteSource& source, std::uint64_t maxPixels);
[[nodiscard]] headerVerdict checkWebp(byteSource& source, std::uint64_t maxPixels);
// AVIF and HEIC, the HEIF pictures.
[[nodiscard]] headerVerdict checkHeif(byteSource& source, std::uint64_t maxPixels);
[[nodiscard]] headerVerdict checkSvg(byteSource& source, std::uint64_t maxPixels);

} // namespace headerChecks
