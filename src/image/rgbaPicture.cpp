// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/rgbaPicture.h"

#include "formats/heifBrands.h"
#include "formats/pictureHeader.h"
#include "image/pictureHandlers.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdint>
#include <new>

bool readPictureBytes(wxInputStream& stream, std::vector<unsigned char>& bytes, const char* format)
{
    // Cleared first so the result holds only this stream's bytes, starting from where the stream
    // stands.
    bytes.clear();
    try {
        const wxFileOffset length = stream.GetLength(), at = stream.TellI();
        // Reserves only when both the length and the position are known. The reservation is capped
        // one past the bound, so a stream that claims a huge length cannot reserve more than that;
        // a bad_alloc from reserve is caught below.
        if (length != wxInvalidOffset && at != wxInvalidOffset && length > at)
            bytes.reserve(std::size_t(std::min<std::uint64_t>(std::uint64_t(length - at), maxPictureFileBytes + 1)));
        unsigned char piece[1 << 16];
        for (;;) {
            stream.Read(piece, sizeof piece);
            const std::size_t got = stream.LastRead();
            if (got == 0)
                break;
            // The room left is computed without adding to bytes.size(), so the sum cannot
            // overflow. For example, 10 bytes short of the bound with a 65536-byte piece leaves
            // room 10, so the file is refused.
            if (got > maxPictureFileBytes - std::min(bytes.size(), maxPictureFileBytes)) {
                wxLogError(_("the %s file is larger than %zu bytes"), format, maxPictureFileBytes);
                return false;
            }
            bytes.insert(bytes.end(), piece, piece + got);
        }
    } catch (const std::bad_alloc&) {
        wxLogError(_("not enough memory to read the %s file"), format);
        return false;
    }
    // The loop stops on a zero-byte read both at the end and on failure; only the stream's error
    // state tells the two apart.
    if (stream.GetLastError() == wxSTREAM_READ_ERROR) {
        wxLogError(_("the %s file could not be read"), format);
        return false;
    }
    return true;
}

bool pictureFits(long long width, long long height, const char* format)
{
    if (width <= 0 || height <= 0) {
        wxLogError(_("the %s picture has no pixels"), format);
        return false;
    }
    // Zero and negative sides are already refused above, so the casts to unsigned keep the values.
    if (std::uint64_t(width) > toolkitPixelCeiling || std::uint64_t(height) > toolkitPixelCeiling ||
        std::uint64_t(width) * std::uint64_t(height) > toolkitPixelCeiling) {
        wxLogError(_("the %s picture is %lld x %lld pixels, more than the toolkit can hold"), format, width, height);
        return false;
    }
    return true;
}

bool pictureWithinLimit(long long width, long long height, std::uint64_t maxPixels, const char* format)
{
    if (!pictureFits(width, height, format))
        return false;
    // pictureFits has passed, so both sides are positive and within the ceiling here.
    if (std::uint64_t(width) * std::uint64_t(height) > maxPixels) {
        wxLogError(_("the %s picture is %lld x %lld pixels, more than the limit of %llu pixels"), format, width, height,
                   static_cast<unsigned long long>(maxPixels));
        return false;
    }
    return true;
}

bool loadSinglePicture(wxImage* image, wxInputStream& stream, int index, const char* format, pictureDecoder decode)
{
    const std::uint64_t maxPixels = pixelLimitOf(*image);
    // The default index of -1 and index 0 both mean the one picture; any later frame is refused.
    if (index > 0) {
        wxLogError(_("the %s picture has no frame %d"), format, index + 1);
        return false;
    }
    std::vector<unsigned char> bytes;
    if (!readPictureBytes(stream, bytes, format))
        return false;
    // Decoded into a local image so that `*image` is untouched when decoding fails.
    wxImage decoded;
    if (!decode(decoded, bytes, maxPixels))
        return false;
    *image = decoded;
    return true;
}

pictureFormat heifFamilyInStream(wxInputStream& stream)
{
    unsigned char head[heifBrandBytes];
    stream.Read(head, sizeof head);
    // Passes the count actually read, so a stream shorter than the head is judged on the bytes it
    // gave.
    return heifFamilyOf(head, stream.LastRead());
}

namespace {

// Stops at the first pixel whose alpha is below 255. Rows are `rowBytes` apart, which may be more
// than four bytes a pixel.
bool anyTransparency(const unsigned char* rgba, int width, int height, std::size_t rowBytes)
{
    for (int y = 0; y < height; ++y) {
        const unsigned char* pixel = rgba + std::size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x, pixel += 4)
            if (pixel[3] != 255)
                return true;
    }
    return false;
}

} // namespace

bool fillFromRgba(wxImage& image, const unsigned char* rgba, int width, int height, std::size_t rowBytes,
                  const char* format)
{
    if (!pictureFits(width, height, format))
        return false;
    // Created without alpha; the alpha channel is added below only when needed.
    if (!image.Create(width, height, false)) {
        wxLogError(_("not enough memory for the %s picture"), format);
        return false;
    }
    unsigned char* alpha = nullptr;
    // A fully opaque picture gets no alpha channel at all.
    if (anyTransparency(rgba, width, height, rowBytes)) {
        image.SetAlpha();
        alpha = image.GetAlpha();
        if (!alpha) {
            wxLogError(_("not enough memory for the %s picture"), format);
            return false;
        }
    }
    unsigned char* out = image.GetData();
    for (int y = 0; y < height; ++y) {
        const unsigned char* pixel = rgba + std::size_t(y) * rowBytes;
        // The output is packed RGB, three bytes a pixel with no row padding; the input advances
        // four bytes a pixel and starts each row `rowBytes` on.
        for (int x = 0; x < width; ++x, pixel += 4, out += 3) {
            std::copy(pixel, pixel + 3, out);
            if (alpha)
                *alpha++ = pixel[3];
        }
    }
    return true;
}
