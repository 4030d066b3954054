// SPDX-License-Identifier: GPL-3.0-or-later
// Looks at a picture file before the toolkit's loader decodes it: how many
// pixels the loader will hold, and whether the file would make the loader
// read or write out of bounds, divide by zero or follow a null pointer.
// Nothing here allocates in proportion to a value from the file, and every
// walk over the file ends at its last byte.
#pragma once

#include "formats/pictureFormats.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Random access to the file's bytes.
class byteSource {
public:
    virtual ~byteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads up to `count` bytes at `offset`; returns how many were read (short at the end).
    virtual std::size_t readAt(std::uint64_t offset, void* into, std::size_t count) = 0;
};

// Bytes already in memory; the view must outlive the source.
class memorySource : public byteSource {
public:
    explicit memorySource(std::string_view contents) : bytes(contents) {}
    std::uint64_t size() const override { return bytes.size(); }
    std::size_t readAt(std::uint64_t offset, void* into, std::size_t count) override;

private:
    std::string_view bytes;
};

struct headerVerdict {
    enum class kind { fine, tooLarge, malformed, unknownSize, tooManyScans, tooManyTiles };
    kind verdict = kind::unknownSize;
    std::uint64_t width = 0, height = 0; // the picture's (or the largest frame's) size
    std::uint64_t pixels = 0;            // pixels the decoder holds at once: every frame it keeps
    std::uint64_t frames = 0;            // pictures the decoder keeps (animations keep them all)
    std::uint64_t scans = 0;             // for tooManyScans: the scans of the progressive JPEG
    std::uint64_t tiles = 0;             // for tooManyTiles: the coded images of the AVIF
    std::uint64_t maxTiles = 0;          // for tooManyTiles: as many as its memory allows
    std::string reason;                  // for malformed and tooLarge: a short English reason
};

// The toolkit's image keeps three bytes a pixel in an int-sized block, so a
// picture (or frame) above this many pixels can never be decoded.
constexpr std::uint64_t toolkitPixelCeiling = 715827882;

// Animations above this many frames (or ANI steps) are refused: each frame
// costs the decoder a fixed block however small it is.
constexpr std::uint64_t maxAnimationFrames = 65536;

// A progressive JPEG is decoded scan by scan over the whole picture, so a
// small file of thousands of tiny, legal scans keeps a decoder busy for
// minutes. Real files have few: libjpeg's progression (which cameras,
// ImageMagick and jpegtran use) writes 10 scans for a colour picture, 6 for a
// grey one and 18 for CMYK; encoders that search for a better script choose
// a few dozen at most. 100 leaves room for all of them, and 100 scans of the
// largest picture allowed decode well within the time limit.
constexpr std::uint64_t maxJpegScans = 100;

// An AVIF picture may be a grid of separately coded tiles, and libavif
// decodes each with a decoder of its own, about half a MiB whatever the
// tile's size (an 8192 x 8192 grid of 16,384 tiles took 3.9 GB). The decoder's
// memory is reckoned as 12 bytes for each pixel the limit allows plus a fixed
// GiB; the fixed part holds this many tiles, and the pixels a picture leaves
// unused hold more.
constexpr std::uint64_t avifTilesAlwaysAllowed = 1024;
constexpr std::uint64_t avifTileBytes = std::uint64_t(512) << 10;
constexpr std::uint64_t avifTileBytesPerPixel = 12;
[[nodiscard]] constexpr std::uint64_t maxAvifTiles(std::uint64_t maxPixels, std::uint64_t pixels)
{
    const std::uint64_t unused = maxPixels > pixels ? maxPixels - pixels : 0;
    const std::uint64_t spare = unused > UINT64_MAX / avifTileBytesPerPixel
                                    ? UINT64_MAX / avifTileBytes
                                    : unused * avifTileBytesPerPixel / avifTileBytes;
    return avifTilesAlwaysAllowed + spare;
}

// tooManyScans for a progressive JPEG of more than maxJpegScans scans;
// tooManyTiles for an AVIF of more tiles than maxAvifTiles allows;
// tooLarge when the pixels the decoder holds exceed maxPixels, a side exceeds
// 2^31-1 or a frame exceeds toolkitPixelCeiling; malformed when the file
// would crash or corrupt the decoder, or its header cannot be read; fine
// otherwise. Files the decoder refuses on its own before allocating (an
// unsupported depth, say) are left to it and come back fine.
[[nodiscard]] headerVerdict checkPictureHeader(pictureFormat format, byteSource& source, std::uint64_t maxPixels);
