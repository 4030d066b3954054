// SPDX-License-Identifier: GPL-3.0-or-later
// What our handlers (WebP, AVIF, HEIC, SVG) share: the file read into memory with a
// bound, and decoded RGBA pixels turned into a toolkit picture the way the
// toolkit's PNG handler turns them, so that the same pixels give the same
// picture whichever of these formats they came in.
#pragma once

#include <wx/image.h>
#include <wx/stream.h>

#include "formats/pictureHeader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Above any picture the decoder process lets through at its default limit
// (16384 x 16384 at four bytes a pixel, uncompressed).
constexpr std::size_t maxPictureFileBytes = std::size_t(1) << 30;

// The rest of the stream; false, with a logged reason naming `format`, when it
// is longer than maxPictureFileBytes or memory runs short.
[[nodiscard]] bool readPictureBytes(wxInputStream& stream, std::vector<unsigned char>& bytes, const char* format);

// Whether a decoded picture of this size fits the toolkit's picture; when not,
// logs a reason. Checked before decoding allocates anything for it.
bool pictureFits(long long width, long long height, const char* format);

// pictureFits, and no more than `maxPixels` pixels; when not, logs a reason.
bool pictureWithinLimit(long long width, long long height, std::uint64_t maxPixels, const char* format);

// The LoadFile of a format that holds one picture: refuses a frame past the
// first, reads the rest of the stream and has `decode` make the picture from
// its bytes within the image's pixel limit; `image` is replaced only on
// success.
using pictureDecoder = bool (*)(wxImage& into, const std::vector<unsigned char>& bytes, std::uint64_t maxPixels);
[[nodiscard]] bool loadSinglePicture(wxImage* image, wxInputStream& stream, int index, const char* format,
                                     pictureDecoder decode);

// Which HEIF picture (avif, heic or other) the stream's file type box names;
// reads from where the stream is.
pictureFormat heifFamilyInStream(wxInputStream& stream);

// Fills `image` from rows of RGBA bytes, `rowBytes` apart. As the toolkit's
// PNG handler does: an alpha channel only when some pixel is not fully
// opaque, and the colours of transparent pixels kept as they are (no mask).
// False, with a logged reason, when the picture cannot be held.
[[nodiscard]] bool fillFromRgba(wxImage& image, const unsigned char* rgba, int width, int height, std::size_t rowBytes,
                                const char* format);
