// SPDX-License-Identifier: GPL-3.0-or-later
// WebP and AVIF pictures through the decoder process: the same pixels give
// the same picture as a PNG (colours, alpha, mask), and a broken or oversized
// file is one failed picture with its own message. The pictures are encoded
// losslessly here, with the libraries' own encoders.

#include "handlerTestSupport.h"
#include "image/pictureHandlers.h"
#include "loader/loadFailure.h"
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

using namespace handlerTests;

// An empty fixture: each test here runs with what pictureFolderTest sets up and uses its load and
// comparison helpers.
class webpAvifLoadTest : public pictureFolderTest {};


// Encodes the RGBA rows losslessly into memory: WebPMemoryWrite appends the output to the writer
// that custom_ptr points at, and the bytes are copied out before the writer is cleared, because
// clearing releases its buffer.
std::string webpOf(const rgbaPicture& picture)
{
    WebPConfig config;
    WebPPicture frame;
    EXPECT_TRUE(WebPConfigInit(&config) && WebPPictureInit(&frame));
    config.lossless = 1;
    config.exact = 1; // keeps the colours of transparent pixels, as the PNG does
    // Keeps the frame in ARGB rather than YUV, which lossless encoding works on.
    frame.use_argb = 1;
    frame.width = picture.width;
    frame.height = picture.height;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    frame.writer = WebPMemoryWrite;
    frame.custom_ptr = &writer;
    // The stride is four bytes a pixel, so a 37-pixel row is 148 bytes.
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
    // Both frames go to one animation encoder, each stamped 100 after the one before, so the first
    // shows at 0 and the second at 100.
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
    // A null frame ends the stream; its timestamp, 200 after two frames, gives the second frame
    // its length before assembly.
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
// cannot encode. A rotation (irot, quarter turns anticlockwise) and a mirror
// (imir, 0 top and bottom, 1 left and right) go into the file when asked.
struct avifTransform {
    // Each field is written to the file only when it is 0 or more; avifOf tests each one on its
    // own.
    int quarterTurns = -1, mirrorMode = -1; // -1: none
};

std::string avifOf(const rgbaPicture& picture, avifTransform transform = {})
{
    // Without an encoder the result is empty, and every caller checks for that before loading.
    if (!avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_ENCODE))
        return {};
    avifImage* image = avifImageCreate(uint32_t(picture.width), uint32_t(picture.height), 8, AVIF_PIXEL_FORMAT_YUV444);
    image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
    image->yuvRange = AVIF_RANGE_FULL;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.depth = 8;
    // The picture's buffer is only read by the RGB-to-YUV conversion, so it is lent without a
    // copy.
    rgb.pixels = const_cast<uint8_t*>(picture.rgba.data());
    rgb.rowBytes = uint32_t(4 * picture.width);
    EXPECT_EQ(avifImageRGBToYUV(image, &rgb), AVIF_RESULT_OK);
    // The transform flags are set after the conversion, so the pixels are stored exactly as given
    // and only the file's properties ask for the turn or mirror.
    if (transform.quarterTurns >= 0) {
        image->transformFlags |= AVIF_TRANSFORM_IROT;
        image->irot.angle = std::uint8_t(transform.quarterTurns);
    }
    if (transform.mirrorMode >= 0) {
        image->transformFlags |= AVIF_TRANSFORM_IMIR;
        image->imir.mode = std::uint8_t(transform.mirrorMode);
    }
    avifEncoder* encoder = avifEncoderCreate();
    encoder->maxThreads = 1;
    encoder->speed = AVIF_SPEED_FASTEST;
    // Pinning both bounds to the lossless quantizer, for colour and for alpha, leaves no step that
    // may round a value.
    encoder->minQuantizer = encoder->maxQuantizer = AVIF_QUANTIZER_LOSSLESS;
    encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = AVIF_QUANTIZER_LOSSLESS;
    // Starts empty, so freeing it is harmless even when the write fails.
    avifRWData output = AVIF_DATA_EMPTY;
    EXPECT_EQ(avifEncoderWrite(encoder, image, &output), AVIF_RESULT_OK);
    std::string bytes(reinterpret_cast<const char*>(output.data), output.size);
    avifRWDataFree(&output);
    avifEncoderDestroy(encoder);
    avifImageDestroy(image);
    return bytes;
}

// Most significant byte first: 20000, which is 0x00004E20, is written as 00 00 4E 20.
void writeBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

// The AVIF with its image size property rewritten.
std::string avifClaiming(std::string avif, std::uint32_t width, std::uint32_t height)
{
    // The type tag is followed by four bytes of version and flags, so the width starts 8 bytes
    // past the tag and the height 12 bytes past it.
    const std::size_t property = avif.find("ispe");
    EXPECT_NE(property, std::string::npos);
    writeBigEndian32(avif, property + 8, width);
    writeBigEndian32(avif, property + 12, height);
    return avif;
}

// An extended WebP whose canvas claims the size; the picture inside is small.
std::string webpCanvasClaiming(const std::string& webp, std::uint32_t width, std::uint32_t height)
{
    // The chunk tag, a little-endian size of 10, then four zero bytes of flags; the six bytes
    // added below complete the ten.
    std::string canvas("VP8X\x0A\0\0\0\0\0\0\0", 12);
    // Each side is stored minus one in three little-endian bytes: 20000 becomes 19999, which is
    // 0x004E1F, written as 1F 4E 00.
    for (std::uint32_t side : {width - 1, height - 1})
        canvas += std::string{char(side & 255), char(side >> 8 & 255), char(side >> 16 & 255)};
    // The first 12 bytes of the old file, RIFF, its size and WEBP, are dropped, so its chunks
    // follow the new canvas; the "0000" size is overwritten below.
    std::string file = "RIFF0000WEBP" + canvas + webp.substr(12);
    // The RIFF size counts everything after the tag and the size field itself, and is stored
    // little-endian.
    const std::uint32_t riffSize = std::uint32_t(file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[4 + i] = char(riffSize >> (8 * i));
    return file;
}

// The middle of the compressed data overwritten.
std::string damaged(std::string bytes, std::size_t from)
{
    // Every second byte from `from` to the end gets a value that changes with its position, so the
    // damage is not one repeated byte.
    for (std::size_t i = from; i < bytes.size(); i += 2)
        bytes[i] = char(0xFF - i);
    return bytes;
}

TEST_F(webpAvifLoadTest, theSamePixelsGiveThePngsPicture)
{
    const struct {
        const char* name;
        int (*alphaOf)(int, int);
    } alphas[] = {{"opaque", opaque}, {"cut out", cutOut}, {"graded alpha", graded}};
    for (const auto& alpha : alphas) {
        const rgbaPicture picture = rgbaPattern(37, 21, alpha.alphaOf);
        // The PNG is the reference; both other encodings are lossless, so their pixels must match
        // it exactly.
        const loadResult png = load("same.png", pngOf(picture));
        ASSERT_EQ(png.status, loadStatus::loaded) << describeLoadFailure(png, "same.png");
        const std::string avif = avifOf(picture);
        const struct {
            const char* name;
            std::string bytes;
        } files[] = {{"same.webp", webpOf(picture)}, {"same.avif", avif}};
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(alpha.name) + ", " + file.name);
            // Only the AVIF can be empty, and only when this libavif has no encoder.
            if (file.bytes.empty())
                continue; // this libavif has no encoder
            const loadResult got = load(file.name, file.bytes);
            ASSERT_EQ(got.status, loadStatus::loaded) << describeLoadFailure(got, file.name);
            expectSamePicture(got.picture, png.picture);
        }
    }
}

// libavif reads the rotation and mirror and leaves them to us: the picture
// is shown turned, then mirrored, as the file asks, and the size the header
// check tells is the upright one.
TEST_F(webpAvifLoadTest, aTurnedAvifIsShownUpright)
{
    // Two rows of three blocks, each letter one block; each `shown` list is the rows expected
    // after the file's transform. A quarter turn anticlockwise, for example, puts the right column
    // C over F on top as "CF".
    const std::vector<std::string> stored = {"ABC", "DEF"};
    const struct {
        const char* name;
        avifTransform transform;
        std::vector<std::string> shown;
    } cases[] = {
        {"a quarter turn anticlockwise", {1, -1}, {"CF", "BE", "AD"}},
        {"half a turn", {2, -1}, {"FED", "CBA"}},
        {"three quarters", {3, -1}, {"DA", "EB", "FC"}},
        {"left and right mirrored", {-1, 1}, {"CBA", "FED"}},
        {"top and bottom mirrored", {-1, 0}, {"DEF", "ABC"}},
        {"a quarter turn, then left and right mirrored", {1, 1}, {"FC", "EB", "DA"}},
        {"a quarter turn, then top and bottom mirrored", {1, 0}, {"AD", "BE", "CF"}},
        {"half a turn, then left and right mirrored", {2, 1}, {"DEF", "ABC"}},
        {"three quarters, then top and bottom mirrored", {3, 0}, {"FC", "EB", "DA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string avif = avifOf(blockPicture(stored, 4), c.transform);
        // Every case needs the encoder, so the whole test stops at the first empty result.
        if (avif.empty())
            return; // this libavif has no encoder
        expectShownUpright("turned.avif", avif, c.shown, 4);
    }
}

TEST_F(webpAvifLoadTest, anAnimatedWebpGivesItsFirstFrame)
{
    const rgbaPicture first = rgbaPattern(23, 15, opaque);
    rgbaPicture second = rgbaPattern(23, 15, opaque);
    // Flips the top bit of red in every pixel, so no pixel of the second frame matches the first
    // and a decoder that showed it would fail the comparison.
    for (std::size_t i = 0; i < second.rgba.size(); i += 4)
        second.rgba[i] ^= 0x80;
    const loadResult png = load("first.png", pngOf(first));
    const loadResult got = load("animated.webp", animatedWebpOf(first, second));
    ASSERT_EQ(got.status, loadStatus::loaded) << describeLoadFailure(got, "animated.webp");
    expectSamePicture(got.picture, png.picture);
}

TEST_F(webpAvifLoadTest, brokenAndOversizedFilesFailWithTheirOwnMessage)
{
    // Graded alpha, so the files carry an alpha channel that the damage and cuts can reach.
    const rgbaPicture picture = rgbaPattern(37, 21, graded);
    const std::string webp = webpOf(picture);
    const std::string avif = avifOf(picture);
    // The WebP cases: cut at half its length; damaged from byte 30 on; a canvas claiming 20000 x
    // 20000; and only 14 bytes, the 12-byte RIFF header plus half of a chunk tag, so the file ends
    // inside the first chunk's header.
    std::vector<brokenFile> cases = {
        {"cut.webp", webp.substr(0, webp.size() / 2), decoderVerdict::undecodable, "the WebP data is cut short"},
        {"damaged.webp", damaged(webp, 30), decoderVerdict::undecodable, "the WebP data is damaged"},
        {"bomb.webp", webpCanvasClaiming(webp, 20000, 20000), decoderVerdict::tooLarge,
         "20000 x 20000 pixels, more than the limit"},
        {"no first chunk.webp", webp.substr(0, 14), decoderVerdict::damaged, "is damaged: the file ends inside"},
    };
    if (!avif.empty()) {
        cases.push_back({"cut.avif", avif.substr(0, avif.size() - 40), decoderVerdict::undecodable, "the AVIF"});
        // The damage starts 4 bytes into the mdat payload, the 4 bytes after the type tag, so
        // every box header before it stays whole.
        cases.push_back({"damaged.avif", damaged(avif, avif.rfind("mdat") + 8), decoderVerdict::undecodable,
                         "the AVIF image data is damaged"});
        cases.push_back({"bomb.avif", avifClaiming(avif, 20000, 20000), decoderVerdict::tooLarge,
                         "20000 x 20000 pixels, more than the limit"});
        // Keeps only 20 bytes past the meta tag, so the meta box's stated size runs past the end
        // of the file.
        cases.push_back({"no size.avif", avif.substr(0, avif.find("meta") + 20), decoderVerdict::damaged,
                         "is damaged: a box runs past the end"});
    }
    expectEachFails(cases, webpOf(rgbaPattern(9, 7, opaque)));
}

TEST_F(webpAvifLoadTest, theToolkitFindsTheHandlers)
{
    const rgbaPicture picture = rgbaPattern(9, 7, opaque);
    expectHandlersFound({{"webp", "image/webp", webpBitmapType, webpOf(picture)},
                         {"avif", "image/avif", avifBitmapType, avifOf(picture)}},
                        pngOf(picture));
}

} // namespace
