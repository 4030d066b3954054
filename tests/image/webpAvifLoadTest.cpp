// WebP and AVIF pictures through the decoder process: the same pixels give
// the same picture as a PNG (colours, alpha, mask), and a broken or oversized
// file is one failed picture with its own message. The pictures are encoded
// losslessly here, with the libraries' own encoders.

#include "image/pictureHandlers.h"
#include "loader/pictureLoader.h"

#include <gtest/gtest.h>

#include "../loader/loadStatusPrinting.h"
#include <wx/image.h>
#include <wx/mstream.h>

#include <avif/avif.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct rgbaPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// Ramps, stripes and a few hard edges; `alphaOf` gives each pixel's alpha.
rgbaPicture rgbaPattern(int width, int height, const std::function<int(int x, int y)>& alphaOf)
{
    rgbaPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.rgba.insert(picture.rgba.end(), {(unsigned char)(x * 255 / (width - 1)),
                                                     (unsigned char)(((x / 3 + y) % 2) * 200 + (y & 31)),
                                                     (unsigned char)((x * x + y * 7) / 5), (unsigned char)alphaOf(x, y)});
    return picture;
}

int opaque(int, int) { return 255; }
int cutOut(int x, int y) { return (x + y) % 5 == 0 ? 0 : 255; }   // only 0 and 255
int graded(int x, int y) { return (x * 29 + y * 11) % 256; }      // every level, 0 included

std::string webpOf(const rgbaPicture& picture)
{
    WebPConfig config;
    WebPPicture frame;
    EXPECT_TRUE(WebPConfigInit(&config) && WebPPictureInit(&frame));
    config.lossless = 1;
    config.exact = 1; // keeps the colours of transparent pixels, as the PNG does
    frame.use_argb = 1;
    frame.width = picture.width;
    frame.height = picture.height;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    frame.writer = WebPMemoryWrite;
    frame.custom_ptr = &writer;
    EXPECT_TRUE(WebPPictureImportRGBA(&frame, picture.rgba.data(), 4 * picture.width));
    EXPECT_TRUE(WebPEncode(&config, &frame));
    std::string bytes(reinterpret_cast<const char*>(writer.mem), writer.size);
    WebPPictureFree(&frame);
    WebPMemoryWriterClear(&writer);
    return bytes;
}

// Two frames; the second covers the first everywhere.
std::string animatedWebpOf(const rgbaPicture& first, const rgbaPicture& second)
{
    WebPAnimEncoderOptions options;
    EXPECT_TRUE(WebPAnimEncoderOptionsInit(&options));
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(first.width, first.height, &options);
    WebPConfig config;
    EXPECT_TRUE(WebPConfigInit(&config));
    config.lossless = 1;
    config.exact = 1;
    int timestamp = 0;
    for (const rgbaPicture* picture : {&first, &second}) {
        WebPPicture frame;
        EXPECT_TRUE(WebPPictureInit(&frame));
        frame.use_argb = 1;
        frame.width = picture->width;
        frame.height = picture->height;
        EXPECT_TRUE(WebPPictureImportRGBA(&frame, picture->rgba.data(), 4 * picture->width));
        EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &frame, timestamp, &config));
        WebPPictureFree(&frame);
        timestamp += 100;
    }
    EXPECT_TRUE(WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr));
    WebPData data;
    WebPDataInit(&data);
    EXPECT_TRUE(WebPAnimEncoderAssemble(encoder, &data));
    std::string bytes(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

// Lossless AVIF: 4:4:4 with the identity matrix at full range keeps every
// 8-bit value; the alpha plane is lossless too. Empty when this libavif
// cannot encode.
std::string avifOf(const rgbaPicture& picture)
{
    if (!avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_ENCODE))
        return {};
    avifImage* image = avifImageCreate(uint32_t(picture.width), uint32_t(picture.height), 8, AVIF_PIXEL_FORMAT_YUV444);
    image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
    image->yuvRange = AVIF_RANGE_FULL;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.depth = 8;
    rgb.pixels = const_cast<uint8_t*>(picture.rgba.data());
    rgb.rowBytes = uint32_t(4 * picture.width);
    EXPECT_EQ(avifImageRGBToYUV(image, &rgb), AVIF_RESULT_OK);
    avifEncoder* encoder = avifEncoderCreate();
    encoder->maxThreads = 1;
    encoder->speed = AVIF_SPEED_FASTEST;
    encoder->minQuantizer = encoder->maxQuantizer = AVIF_QUANTIZER_LOSSLESS;
    encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = AVIF_QUANTIZER_LOSSLESS;
    avifRWData output = AVIF_DATA_EMPTY;
    EXPECT_EQ(avifEncoderWrite(encoder, image, &output), AVIF_RESULT_OK);
    std::string bytes(reinterpret_cast<const char*>(output.data), output.size);
    avifRWDataFree(&output);
    avifEncoderDestroy(encoder);
    avifImageDestroy(image);
    return bytes;
}

// The same pixels as the toolkit writes them into a PNG.
std::string pngOf(const rgbaPicture& picture)
{
    wxImage image(picture.width, picture.height, false);
    image.SetAlpha();
    for (int i = 0; i < picture.width * picture.height; ++i) {
        std::copy(&picture.rgba[4 * i], &picture.rgba[4 * i + 3], image.GetData() + 3 * i);
        image.GetAlpha()[i] = picture.rgba[4 * i + 3];
    }
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

void writeBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

// The AVIF with its image size property rewritten.
std::string avifClaiming(std::string avif, std::uint32_t width, std::uint32_t height)
{
    const std::size_t property = avif.find("ispe");
    EXPECT_NE(property, std::string::npos);
    writeBigEndian32(avif, property + 8, width);
    writeBigEndian32(avif, property + 12, height);
    return avif;
}

// An extended WebP whose canvas claims the size; the picture inside is small.
std::string webpCanvasClaiming(const std::string& webp, std::uint32_t width, std::uint32_t height)
{
    std::string canvas("VP8X\x0A\0\0\0\0\0\0\0", 12);
    for (std::uint32_t side : {width - 1, height - 1})
        canvas += std::string{char(side & 255), char(side >> 8 & 255), char(side >> 16 & 255)};
    std::string file = "RIFF0000WEBP" + canvas + webp.substr(12);
    const std::uint32_t riffSize = std::uint32_t(file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[4 + i] = char(riffSize >> (8 * i));
    return file;
}

// The middle of the compressed data overwritten.
std::string damaged(std::string bytes, std::size_t from)
{
    for (std::size_t i = from; i < bytes.size(); i += 2)
        bytes[i] = char(0xFF - i);
    return bytes;
}

class webpAvifLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/webpAvifTestXXXXXX";
        folder = mkdtemp(name);
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    loadResult load(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return loader.load(path);
    }

    std::string folder;
    pictureLoader loader;
};

// Where two byte runs first differ, or -1.
long firstDifference(const unsigned char* got, const unsigned char* expected, std::size_t count)
{
    const auto at = std::mismatch(got, got + count, expected);
    return at.first == got + count ? -1 : long(at.first - got);
}

void expectSamePicture(const wxImage& got, const wxImage& expected)
{
    ASSERT_EQ(got.GetSize(), expected.GetSize());
    const std::size_t pixels = std::size_t(got.GetWidth()) * std::size_t(got.GetHeight());
    EXPECT_EQ(firstDifference(got.GetData(), expected.GetData(), 3 * pixels), -1) << "colour byte";
    ASSERT_EQ(got.HasAlpha(), expected.HasAlpha());
    if (got.HasAlpha()) {
        EXPECT_EQ(firstDifference(got.GetAlpha(), expected.GetAlpha(), pixels), -1) << "alpha of pixel";
    }
    EXPECT_EQ(got.HasMask(), expected.HasMask());
}

TEST_F(webpAvifLoadTest, theSamePixelsGiveThePngsPicture)
{
    const struct {
        const char* name;
        int (*alphaOf)(int, int);
    } alphas[] = {{"opaque", opaque}, {"cut out", cutOut}, {"graded alpha", graded}};
    for (const auto& alpha : alphas) {
        const rgbaPicture picture = rgbaPattern(37, 21, alpha.alphaOf);
        const loadResult png = load("same.png", pngOf(picture));
        ASSERT_EQ(png.status, loadStatus::loaded) << describeLoadFailure(png, "same.png");
        const std::string avif = avifOf(picture);
        const struct {
            const char* name;
            std::string bytes;
        } files[] = {{"same.webp", webpOf(picture)}, {"same.avif", avif}};
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(alpha.name) + ", " + file.name);
            if (file.bytes.empty())
                continue; // this libavif has no encoder
            const loadResult got = load(file.name, file.bytes);
            ASSERT_EQ(got.status, loadStatus::loaded) << describeLoadFailure(got, file.name);
            expectSamePicture(got.picture, png.picture);
        }
    }
}

TEST_F(webpAvifLoadTest, anAnimatedWebpGivesItsFirstFrame)
{
    const rgbaPicture first = rgbaPattern(23, 15, opaque);
    rgbaPicture second = rgbaPattern(23, 15, opaque);
    for (std::size_t i = 0; i < second.rgba.size(); i += 4)
        second.rgba[i] ^= 0x80;
    const loadResult png = load("first.png", pngOf(first));
    const loadResult got = load("animated.webp", animatedWebpOf(first, second));
    ASSERT_EQ(got.status, loadStatus::loaded) << describeLoadFailure(got, "animated.webp");
    expectSamePicture(got.picture, png.picture);
}

TEST_F(webpAvifLoadTest, brokenAndOversizedFilesFailWithTheirOwnMessage)
{
    const rgbaPicture picture = rgbaPattern(37, 21, graded);
    const std::string webp = webpOf(picture);
    const std::string avif = avifOf(picture);
    struct brokenCase {
        const char* name;
        std::string bytes;
        loadStatus expected;
        const char* messagePart;
    };
    std::vector<brokenCase> cases = {
        {"cut.webp", webp.substr(0, webp.size() / 2), decoderVerdict::undecodable, "the WebP data is cut short"},
        {"damaged.webp", damaged(webp, 30), decoderVerdict::undecodable, "the WebP data is damaged"},
        {"bomb.webp", webpCanvasClaiming(webp, 20000, 20000), decoderVerdict::tooLarge,
         "20000 x 20000 pixels, more than the limit"},
        {"no first chunk.webp", webp.substr(0, 14), decoderVerdict::damaged, "is damaged: the file ends inside"},
    };
    if (!avif.empty()) {
        cases.push_back({"cut.avif", avif.substr(0, avif.size() - 40), decoderVerdict::undecodable, "the AVIF"});
        cases.push_back({"damaged.avif", damaged(avif, avif.rfind("mdat") + 8), decoderVerdict::undecodable,
                         "the AVIF image data is damaged"});
        cases.push_back({"bomb.avif", avifClaiming(avif, 20000, 20000), decoderVerdict::tooLarge,
                         "20000 x 20000 pixels, more than the limit"});
        cases.push_back({"no size.avif", avif.substr(0, avif.find("meta") + 20), decoderVerdict::damaged,
                         "is damaged: a box runs past the end"});
    }
    const std::string good = webpOf(rgbaPattern(9, 7, opaque));
    for (const brokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const loadResult result = load(c.name, c.bytes);
        EXPECT_EQ(result.status, c.expected);
        EXPECT_FALSE(result.picture.IsOk());
        const std::string message(describeLoadFailure(result, c.name).utf8_str());
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
        // The decoder is still there for the next picture.
        EXPECT_EQ(load("good.webp", good).status, loadStatus::loaded);
    }
}

// The toolkit finds the handlers by extension and by MIME type (file
// dialogs and lookups by name), and by signature, leaving the stream where it
// was for the load that follows.
TEST_F(webpAvifLoadTest, theToolkitFindsTheHandlers)
{
    const rgbaPicture picture = rgbaPattern(9, 7, opaque);
    const struct {
        const char* extension;
        const char* mime;
        wxBitmapType type;
        std::string bytes;
    } formats[] = {{"webp", "image/webp", webpBitmapType, webpOf(picture)},
                   {"avif", "image/avif", avifBitmapType, avifOf(picture)}};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.extension);
        wxImageHandler* const handler = wxImage::FindHandler(format.type);
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(wxImage::FindHandler(format.extension, wxBITMAP_TYPE_ANY), handler);
        EXPECT_EQ(wxImage::FindHandlerMime(format.mime), handler);
        if (format.bytes.empty())
            continue;
        wxMemoryInputStream stream(format.bytes.data(), format.bytes.size());
        EXPECT_TRUE(handler->CanRead(stream));
        EXPECT_EQ(stream.TellI(), 0);
        wxImage image;
        ASSERT_TRUE(image.LoadFile(stream, wxBITMAP_TYPE_ANY));
        EXPECT_EQ(image.GetSize(), wxSize(9, 7));
        const std::string png = pngOf(picture);
        wxMemoryInputStream other(png.data(), png.size());
        EXPECT_FALSE(handler->CanRead(other));
    }
}

} // namespace
