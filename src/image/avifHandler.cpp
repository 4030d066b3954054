#include "image/avifHandler.h"

#include "formats/pictureHeader.h"
#include "image/pictureHandlers.h"
#include "image/rgbaPicture.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <avif/avif.h>

#include <algorithm>
#include <cstring>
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
avifDecoderOwner parsedDecoder(const std::vector<unsigned char>& bytes)
{
    avifDecoderOwner decoder(avifDecoderCreate());
    if (!decoder) {
        wxLogError(_("not enough memory to decode the AVIF picture"));
        return nullptr;
    }
    // One thread: the decoder process takes one picture at a time, and its
    // memory limit is reckoned for one. libavif's own size limits stay.
    decoder->maxThreads = 1;
    // Its own limits lowered to ours, so that it stops where the header
    // check would have, should the two read a file differently. libavif
    // refuses to be given more than its defaults.
    const std::uint64_t maxPixels = decodingPixelLimit();
    decoder->imageSizeLimit = std::uint32_t(std::min<std::uint64_t>(maxPixels, AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
    decoder->imageDimensionLimit =
        std::uint32_t(std::min<std::uint64_t>(maxPixels, AVIF_DEFAULT_IMAGE_DIMENSION_LIMIT));
    decoder->imageCountLimit =
        std::uint32_t(std::min<std::uint64_t>(maxAnimationFrames, AVIF_DEFAULT_IMAGE_COUNT_LIMIT));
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
bool decodeImage(wxImage& image, const std::vector<unsigned char>& bytes, int index)
{
    const avifDecoderOwner decoder = parsedDecoder(bytes);
    if (!decoder)
        return false;
    if (index >= decoder->imageCount) {
        wxLogError("the AVIF file has no frame %d", index + 1);
        return false;
    }
    const avifImage* const header = decoder->image;
    if (!pictureFits(header->width, header->height, "AVIF"))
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
    return fillFromRgba(image, pixels.rgb.pixels, int(pixels.rgb.width), int(pixels.rgb.height), pixels.rgb.rowBytes,
                        "AVIF");
}

bool isAvifBrand(const unsigned char* brand)
{
    return std::memcmp(brand, "avif", 4) == 0 || std::memcmp(brand, "avis", 4) == 0;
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
    unsigned char box[256];
    if (!stream.ReadAll(box, 16) || std::memcmp(box + 4, "ftyp", 4) != 0)
        return false;
    const std::size_t size = std::size_t(box[0]) << 24 | std::size_t(box[1]) << 16 | std::size_t(box[2]) << 8 | box[3];
    if (size < 16)
        return false;
    if (isAvifBrand(box + 8))
        return true;
    // Brands beyond what fits here are not looked at.
    const std::size_t length = std::min(size, sizeof box);
    if (!stream.ReadAll(box + 16, length - 16))
        return false;
    for (std::size_t at = 16; at + 4 <= length; at += 4)
        if (isAvifBrand(box + at))
            return true;
    return false;
}

int avifHandler::DoGetImageCount(wxInputStream& stream)
{
    std::vector<unsigned char> bytes;
    if (!readPictureBytes(stream, bytes, "AVIF"))
        return 0;
    const avifDecoderOwner decoder = parsedDecoder(bytes);
    return decoder ? decoder->imageCount : 0;
}

bool avifHandler::LoadFile(wxImage* image, wxInputStream& stream, bool, int index)
{
    std::vector<unsigned char> bytes;
    if (!readPictureBytes(stream, bytes, "AVIF"))
        return false;
    wxImage decoded;
    if (!decodeImage(decoded, bytes, index < 0 ? 0 : index))
        return false;
    *image = decoded;
    return true;
}
