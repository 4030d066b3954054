// SPDX-License-Identifier: GPL-3.0-or-later
// AVIF through libavif: the first image or a frame of a sequence, shown the
// way the file's rotation and mirror properties ask.
#include "image/avifHandler.h"

#include "formats/pictureHeader.h"
#include "formats/pictureOrientation.h"
#include "image/bitmapTypes.h"
#include "image/pictureHandlers.h"
#include "image/rgbaPicture.h"
#include "image/uprightPicture.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <avif/avif.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct avifDecoderDeleter {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};

// The RGBA pixels libavif converts into; freed with their owner.
class rgbaPixels {
public:
    explicit rgbaPixels(const avifImage* image)
    {
        avifRGBImageSetDefaults(&rgb, image);
        rgb.format = AVIF_RGB_FORMAT_RGBA;
        rgb.depth = 8;
        rgb.alphaPremultiplied = AVIF_FALSE;
    }
    ~rgbaPixels() { avifRGBImageFreePixels(&rgb); }
    rgbaPixels(const rgbaPixels&) = delete;
    rgbaPixels& operator=(const rgbaPixels&) = delete;

    avifRGBImage rgb;
};

bool failed(const char* what, avifResult result)
{
    wxLogError(_("the AVIF %s (libavif: %s)"), what, avifResultToString(result));
    return false;
}

using avifDecoderOwner = std::unique_ptr<avifDecoder, avifDecoderDeleter>;

// A decoder for `bytes` with its structure parsed; null after a message.
avifDecoderOwner parsedDecoder(const std::vector<unsigned char>& bytes, std::uint64_t maxPixels)
{
    avifDecoderOwner decoder(avifDecoderCreate());
    if (!decoder) {
        wxLogError(_("not enough memory to decode the AVIF picture"));
        return nullptr;
    }
    // One thread: the decoder process takes one picture at a time, and its
    // memory limit is reckoned for one. libavif's own size, dimension and
    // image-count limits go no higher than they were, nor than ours.
    decoder->maxThreads = 1;
    decoder->imageSizeLimit = std::uint32_t(std::min<std::uint64_t>(decoder->imageSizeLimit, maxPixels));
    decoder->imageDimensionLimit = std::uint32_t(std::min<std::uint64_t>(decoder->imageDimensionLimit, maxPixels));
    decoder->imageCountLimit = std::uint32_t(std::min<std::uint64_t>(decoder->imageCountLimit, maxAnimationFrames));
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    avifResult result = avifDecoderSetIOMemory(decoder.get(), bytes.data(), bytes.size());
    if (result != AVIF_RESULT_OK) {
        failed("data cannot be read", result);
        return nullptr;
    }
    result = avifDecoderParse(decoder.get());
    if (result != AVIF_RESULT_OK) {
        failed("file structure is damaged", result);
        return nullptr;
    }
    return decoder;
}

// The image `index` of the file: the picture, or a frame of a sequence.
// How the file asks for the picture to be shown. libavif reads the rotation
// and mirror but leaves them to its caller.
pictureOrientation orientationOfAvif(const avifImage* image)
{
    const bool turned = (image->transformFlags & AVIF_TRANSFORM_IROT) != 0;
    const bool mirrored = (image->transformFlags & AVIF_TRANSFORM_IMIR) != 0;
    return heifOrientation(turned ? image->irot.angle : 0, mirrored, image->imir.mode);
}

bool decodeImage(wxImage& image, const std::vector<unsigned char>& bytes, int index, std::uint64_t maxPixels)
{
    const avifDecoderOwner decoder = parsedDecoder(bytes, maxPixels);
    if (!decoder)
        return false;
    if (index >= decoder->imageCount) {
        wxLogError("the AVIF file has no frame %d", index + 1);
        return false;
    }
    const avifImage* const header = decoder->image;
    if (!pictureWithinLimit(header->width, header->height, maxPixels, "AVIF"))
        return false;
    avifResult result = avifDecoderNthImage(decoder.get(), std::uint32_t(index));
    if (result != AVIF_RESULT_OK)
        return failed("image data is damaged", result);
    rgbaPixels pixels(decoder->image);
    if (!pictureFits(pixels.rgb.width, pixels.rgb.height, "AVIF"))
        return false;
    avifRGBImageAllocatePixels(&pixels.rgb);
    if (!pixels.rgb.pixels) {
        wxLogError(_("not enough memory to decode the AVIF picture"));
        return false;
    }
    result = avifImageYUVToRGB(decoder->image, &pixels.rgb);
    if (result != AVIF_RESULT_OK)
        return failed("colours cannot be converted", result);
    wxImage stored;
    if (!fillFromRgba(stored, pixels.rgb.pixels, int(pixels.rgb.width), int(pixels.rgb.height), pixels.rgb.rowBytes,
                      "AVIF"))
        return false;
    image = uprightPicture(stored, orientationOfAvif(decoder->image));
    if (!image.IsOk()) {
        wxLogError(_("not enough memory to turn the AVIF picture upright"));
        return false;
    }
    return true;
}

} // namespace

avifHandler::avifHandler()
{
    SetName("AVIF file");
    SetExtension("avif");
    SetType(avifBitmapType);
    SetMimeType("image/avif");
}

// A file type box first, naming AVIF as its major brand or among its
// compatible brands.
bool avifHandler::DoCanRead(wxInputStream& stream)
{
    return heifFamilyInStream(stream) == pictureFormat::avif;
}

int avifHandler::DoGetImageCount(wxInputStream& stream)
{
    std::vector<unsigned char> bytes;
    if (!readPictureBytes(stream, bytes, "AVIF"))
        return 0;
    const avifDecoderOwner decoder = parsedDecoder(bytes, toolkitPixelCeiling);
    return decoder ? decoder->imageCount : 0;
}

bool avifHandler::LoadFile(wxImage* image, wxInputStream& stream, bool, int index)
{
    const std::uint64_t maxPixels = pixelLimitOf(*image);
    std::vector<unsigned char> bytes;
    if (!readPictureBytes(stream, bytes, "AVIF"))
        return false;
    wxImage decoded;
    if (!decodeImage(decoded, bytes, index < 0 ? 0 : index, maxPixels))
        return false;
    *image = decoded;
    return true;
}
