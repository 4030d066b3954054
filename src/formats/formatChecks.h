// The check of each picture format, one file each (pngHeader.cpp and so on),
// and what one format's check takes from another's (an icon holds a PNG or a
// bitmap, an animated cursor holds icons). checkPictureHeader picks the check
// by format.
#pragma once

#include "formats/byteReader.h"
#include "formats/headerVerdicts.h"

namespace headerChecks {

inline constexpr byte pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::string readPngSize(byteSource& source, std::uint64_t start, std::uint32_t& width, std::uint32_t& height);
headerVerdict checkPng(byteSource& source, std::uint64_t maxPixels);
bool pngEnd(byteSource& source, std::uint64_t start, std::uint64_t& end);
headerVerdict checkJpeg(byteSource& source, std::uint64_t maxPixels);
headerVerdict checkGif(byteSource& source, std::uint64_t maxPixels);
pictureStep checkDib(byteSource& source, std::uint64_t start, bool iconEntry, frameTally& tally);
headerVerdict checkBmp(byteSource& source, std::uint64_t maxPixels);
pictureStep checkIconAt(byteSource& source, std::uint64_t base, frameTally& tally);
headerVerdict checkIcon(byteSource& source, std::uint64_t maxPixels);
headerVerdict checkAni(byteSource& source, std::uint64_t maxPixels);
headerVerdict checkPnm(byteSource& source, std::uint64_t maxPixels);
headerVerdict checkPcx(byteSource& source, std::uint64_t maxPixels);
headerVerdict checkTga(byteSource& source, std::uint64_t maxPixels);
headerVerdict checkTiff(byteSource& source, std::uint64_t maxPixels);
headerVerdict checkIff(byteSource& source, std::uint64_t maxPixels);
headerVerdict checkXpm(byteSource& source, std::uint64_t maxPixels);
headerVerdict checkWebp(byteSource& source, std::uint64_t maxPixels);
headerVerdict checkAvif(byteSource& source, std::uint64_t maxPixels);

} // namespace headerChecks
