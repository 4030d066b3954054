// Looks at a picture file before the toolkit's loader decodes it: how many
// pixels the loader will hold, and whether the file would make the loader
// read or write out of bounds, divide by zero or follow a null pointer.
// Nothing here allocates in proportion to a value from the file, and every
// walk over the file ends at its last byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class pictureFormat { png, jpeg, gif, bmp, ico, cur, ani, pnm, pcx, tiff, tga, iff, xpm, webp, avif, heic, svg, other };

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
    enum class kind { fine, tooLarge, malformed, unknownSize };
    kind verdict = kind::unknownSize;
    std::uint64_t width = 0, height = 0; // the picture's (or the largest frame's) size
    std::uint64_t pixels = 0;            // pixels the decoder holds at once: every frame it keeps
    std::uint64_t frames = 0;            // pictures the decoder keeps (animations keep them all)
    std::string reason;                  // for malformed and tooLarge: a short English reason
};

// The toolkit's image keeps three bytes a pixel in an int-sized block, so a
// picture (or frame) above this many pixels can never be decoded.
constexpr std::uint64_t toolkitPixelCeiling = 715827882;

// Animations above this many frames (or ANI steps) are refused: each frame
// costs the decoder a fixed block however small it is.
constexpr std::uint64_t maxAnimationFrames = 65536;

// tooLarge when the pixels the decoder holds exceed maxPixels, a side exceeds
// 2^31-1 or a frame exceeds toolkitPixelCeiling; malformed when the file
// would crash or corrupt the decoder, or its header cannot be read; fine
// otherwise. Files the decoder refuses on its own before allocating (an
// unsupported depth, say) are left to it and come back fine.
[[nodiscard]] headerVerdict checkPictureHeader(pictureFormat format, byteSource& source, std::uint64_t maxPixels);
