// What the WebP and AVIF handlers share: the file read into memory with a
// bound, and decoded RGBA pixels turned into a toolkit picture the way the
// toolkit's PNG handler turns them, so that the same pixels give the same
// picture whichever of these formats they came in.
#pragma once

#include <wx/image.h>
#include <wx/stream.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Above any picture the decoder process lets through at its default limit
// (16384 x 16384 at four bytes a pixel, uncompressed).
constexpr std::size_t maxPictureFileBytes = std::size_t(1) << 30;

// The rest of the stream; false, with a logged reason naming `format`, when it
// is longer than maxPictureFileBytes or memory runs short.
[[nodiscard]] bool readPictureBytes(wxInputStream& stream, std::vector<unsigned char>& bytes, const char* format);

// The pixel limit of the picture being decoded, for the handlers whose
// libraries take limits of their own (libavif's size, dimension and image
// count). The decoder sets it before each picture; until then it is the
// most the toolkit's picture holds.
void setDecodingPixelLimit(std::uint64_t maxPixels);
[[nodiscard]] std::uint64_t decodingPixelLimit();

// Whether a decoded picture of this size fits the toolkit's picture; when not,
// logs a reason. Checked before decoding allocates anything for it.
bool pictureFits(long long width, long long height, const char* format);

// Fills `image` from rows of RGBA bytes, `rowBytes` apart. As the toolkit's
// PNG handler does: an alpha channel only when some pixel is not fully
// opaque, and the colours of transparent pixels kept as they are (no mask).
// False, with a logged reason, when the picture cannot be held.
[[nodiscard]] bool fillFromRgba(wxImage& image, const unsigned char* rgba, int width, int height, std::size_t rowBytes,
                                const char* format);
