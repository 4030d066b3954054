// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/storedTiffColours.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <tiffio.h>

#include <memory>
#include <new>
#include <vector>

namespace {

// libtiff reads through the stream, which the decoder has open.
tmsize_t readFromStream(thandle_t handle, void* into, tmsize_t count)
{
    // The handle is the stream given to TIFFClientOpen in restoreStoredTiffColours.
    auto* stream = static_cast<wxInputStream*>(handle);
    stream->Read(into, std::size_t(count));
    // Returns the bytes actually read, which is fewer than `count` at the end of the stream.
    return tmsize_t(stream->LastRead());
}

// The file is opened for reading only, so no bytes are ever written.
tmsize_t refuseWriting(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t seekInStream(thandle_t handle, toff_t offset, int whence)
{
    auto* stream = static_cast<wxInputStream*>(handle);
    // SEEK_SET, and any other `whence`, seeks from the start.
    const wxSeekMode mode = whence == SEEK_CUR ? wxFromCurrent : whence == SEEK_END ? wxFromEnd : wxFromStart;
    const wxFileOffset at = stream->SeekI(wxFileOffset(offset), mode);
    // toff_t(-1) tells libtiff the seek failed.
    return at == wxInvalidOffset ? toff_t(-1) : toff_t(at);
}

// The stream belongs to the caller, which rewinds it after libtiff is done with it.
int leaveOpen(thandle_t)
{
    return 0;
}

toff_t streamSize(thandle_t handle)
{
    const wxFileOffset length = static_cast<wxInputStream*>(handle)->GetLength();
    // A stream of unknown length reports size 0.
    return length == wxInvalidOffset ? 0 : toff_t(length);
}

struct tiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// libtiff's own complaints stay quiet here: the toolkit's decode of the
// same file already read it without one that failed it.
void quietTiff(const char*, const char*, va_list) {}

// asRead keeps the toolkit's colours. unassociated means reading them again unmultiplied.
// premultiplied means dividing the toolkit's colours by their alpha.
enum class storedAlpha { asRead, unassociated, premultiplied };

storedAlpha alphaOf(TIFF* tiff)
{
    // Initial values stand if a field cannot be read.
    std::uint16_t extraSamples = 0, samples = 0, bits = 0, planar = PLANARCONFIG_CONTIG;
    std::uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    // With no extra samples, or no list of their kinds, the colours are left as the toolkit read
    // them.
    if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraSamples, &kinds) || extraSamples < 1 || !kinds)
        return storedAlpha::asRead;
    // The toolkit reads 8-bit grey with alpha line by line, samples as stored.
    if (planar == PLANARCONFIG_CONTIG && samples == 2 && extraSamples == 1 && bits == 8) {
        // The toolkit already has this grey as stored, so only associated alpha needs dividing;
        // unassociated grey is right as it is.
        return kinds[0] == EXTRASAMPLE_ASSOCALPHA ? storedAlpha::premultiplied : storedAlpha::asRead;
    }
    // Only the first extra sample's kind is considered.
    if (kinds[0] == EXTRASAMPLE_UNASSALPHA)
        return storedAlpha::unassociated;
    if (kinds[0] == EXTRASAMPLE_ASSOCALPHA)
        return storedAlpha::premultiplied;
    return storedAlpha::asRead;
}

// The colours read again with libtiff told the alpha is associated, so that
// its reader copies them as stored instead of multiplying them.
bool readUnmultiplied(TIFF* tiff, wxImage& picture)
{
    // Changes only the open handle's directory in memory; the stream is read-only.
    const std::uint16_t associated = EXTRASAMPLE_ASSOCALPHA;
    if (!TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &associated)) {
        wxLogError(_("the TIFF picture's colours cannot be read as stored"));
        return false;
    }
    // The raster takes the toolkit picture's size, so the pixel count matches its RGB buffer.
    const auto width = std::uint32_t(picture.GetWidth()), height = std::uint32_t(picture.GetHeight());
    std::vector<std::uint32_t> raster;
    try {
        raster.resize(std::size_t(width) * height);
    } catch (const std::bad_alloc&) {
        wxLogError(_("not enough memory to read the TIFF picture's colours"));
        return false;
    }
    // As the toolkit reads it, so that the pixels land where its did.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        wxLogError(_("the TIFF picture's colours cannot be read as stored"));
        return false;
    }
    unsigned char* rgb = picture.GetData();
    // Only the colours are replaced; the toolkit's alpha channel stays as it read it.
    for (std::size_t i = 0; i < raster.size(); ++i) {
        rgb[3 * i] = (unsigned char)TIFFGetR(raster[i]);
        rgb[3 * i + 1] = (unsigned char)TIFFGetG(raster[i]);
        rgb[3 * i + 2] = (unsigned char)TIFFGetB(raster[i]);
    }
    return true;
}

// A premultiplied colour divided by its alpha, rounded; a clear pixel keeps
// what is stored.
void unmultiply(wxImage& picture)
{
    unsigned char* rgb = picture.GetData();
    const unsigned char* alpha = picture.GetAlpha();
    const std::size_t pixels = std::size_t(picture.GetWidth()) * std::size_t(picture.GetHeight());
    for (std::size_t i = 0; i < pixels; ++i) {
        // Alpha 0 is skipped, which avoids dividing by zero; alpha 255 would divide to the same
        // value.
        const unsigned a = alpha[i];
        if (a == 0 || a == 255)
            continue;
        for (int c = 0; c < 3; ++c) {
            // Adding a/2 rounds to nearest. For example, 100 at alpha 128 gives (25500 + 64) / 128
            // = 199. A stored colour above its alpha, such as 200 at alpha 100, gives 510 and is
            // clamped to 255.
            const unsigned colour = (rgb[3 * i + c] * 255u + a / 2) / a;
            rgb[3 * i + c] = (unsigned char)(colour > 255 ? 255 : colour);
        }
    }
}

} // namespace

bool restoreStoredTiffColours(wxInputStream& stream, wxImage& picture)
{
    // A picture with no alpha channel has nothing to restore, which counts as success.
    if (!picture.IsOk() || !picture.HasAlpha())
        return true;
    // The toolkit's decode has moved the stream, and libtiff must read it from the start.
    if (stream.SeekI(0) == wxInvalidOffset) {
        wxLogError(_("the TIFF picture's colours cannot be read as stored"));
        return false;
    }
    // libtiff's handlers are process-wide, so the previous ones are saved and put back below.
    const TIFFErrorHandler previousError = TIFFSetErrorHandler(quietTiff);
    const TIFFErrorHandler previousWarning = TIFFSetWarningHandler(quietTiff);
    bool restored = true;
    {
        // Kept in its own block so tiffCloser closes the file before the handlers are restored and
        // the stream is rewound.
        const std::unique_ptr<TIFF, tiffCloser> tiff(TIFFClientOpen("picture", "rm", &stream, readFromStream,
                                                                    refuseWriting, seekInStream, leaveOpen, streamSize,
                                                                    nullptr, nullptr));
        if (!tiff) {
            wxLogError(_("the TIFF picture's colours cannot be read as stored"));
            restored = false;
        } else {
            switch (alphaOf(tiff.get())) {
            case storedAlpha::asRead:
                break;
            case storedAlpha::unassociated:
                restored = readUnmultiplied(tiff.get(), picture);
                break;
            case storedAlpha::premultiplied:
                unmultiply(picture);
                break;
            }
        }
    }
    TIFFSetErrorHandler(previousError);
    TIFFSetWarningHandler(previousWarning);
    // Leaves the stream at its start for the caller, whatever the outcome; the seek's result is
    // not checked.
    stream.SeekI(0);
    return restored;
}
