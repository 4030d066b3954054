// SPDX-License-Identifier: GPL-3.0-or-later
// The header checks' entry point: picks the check of the picture's format.
// Each format's check is in a file of its own (pngHeader.cpp and so on).
#include "formats/pictureHeader.h"

#include "formats/formatChecks.h"

#include <algorithm>
#include <cstring>

// Reads straight from the in-memory view. An offset at or past its end copies nothing and returns
// 0, so callers see the file as over.
std::size_t memorySource::readAt(std::uint64_t offset, void* into, std::size_t count)
{
    if (offset >= bytes.size())
        return 0;
    // The minimum is taken in 64 bits before narrowing, so the copy never runs past the view. For
    // a 10-byte view, offset 7 and count 8 copy 3 bytes and return 3, the short read that marks
    // the end.
    const std::size_t available = std::size_t(std::min<std::uint64_t>(count, bytes.size() - offset));
    std::memcpy(into, bytes.data() + offset, available);
    return available;
}

headerVerdict checkPictureHeader(pictureFormat format, byteSource& source, std::uint64_t maxPixels)
{
    // Each format goes to its own check with the same source and limit; ico and cur share the icon
    // check, and avif and heic share the HEIF one.
    switch (format) {
    case pictureFormat::png:
        return headerChecks::checkPng(source, maxPixels);
    case pictureFormat::jpeg:
        return headerChecks::checkJpeg(source, maxPixels);
    case pictureFormat::gif:
        return headerChecks::checkGif(source, maxPixels);
    case pictureFormat::bmp:
        return headerChecks::checkBmp(source, maxPixels);
    case pictureFormat::ico:
    case pictureFormat::cur:
        return headerChecks::checkIcon(source, maxPixels);
    case pictureFormat::ani:
        return headerChecks::checkAni(source, maxPixels);
    case pictureFormat::pnm:
        return headerChecks::checkPnm(source, maxPixels);
    case pictureFormat::pcx:
        return headerChecks::checkPcx(source, maxPixels);
    case pictureFormat::tiff:
        return headerChecks::checkTiff(source, maxPixels);
    case pictureFormat::tga:
        return headerChecks::checkTga(source, maxPixels);
    case pictureFormat::iff:
        return headerChecks::checkIff(source, maxPixels);
    case pictureFormat::xpm:
        return headerChecks::checkXpm(source, maxPixels);
    case pictureFormat::webp:
        return headerChecks::checkWebp(source, maxPixels);
    case pictureFormat::avif:
    case pictureFormat::heic:
        return headerChecks::checkHeif(source, maxPixels);
    case pictureFormat::svg:
        return headerChecks::checkSvg(source, maxPixels);
    // Unrecognised files get no check at all.
    case pictureFormat::other:
        break;
    }
    // The default verdict is unknownSize with every size 0; any value the switch does not name
    // lands here too.
    return {};
}
