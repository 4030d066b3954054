// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures inside an SVG, as editors embed them (data: URIs), through the
// decoder process: PNG and JPEG are drawn under the rules a picture on its
// own meets; every other format is refused with a message naming it, never a
// decoder killed on the way.

#include "handlerTestSupport.h"
#include "loader/pictureLoader.h"

#include "../formats/pictureSamples.h"
#include "../loader/loadStatusPrinting.h"

#include <gtest/gtest.h>
#include <wx/base64.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <string>
#include <vector>

namespace {

using namespace handlerTests;

class svgEmbeddedTest : public pictureFolderTest {};

std::string jpegOf(const rgbaPicture& picture)
{
    wxImage image(picture.width, picture.height, false);
    for (int i = 0; i < picture.width * picture.height; ++i)
        std::copy(&picture.rgba[4 * i], &picture.rgba[4 * i + 3], image.GetData() + 3 * i);
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_JPEG));
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

std::string base64Of(const std::string& bytes)
{
    return std::string(wxBase64Encode(bytes.data(), bytes.size()).utf8_str());
}

// An SVG whose one element `element` (image, use ...) names `bytes` as a
// data: URI of `type`; `href` may spell the attribute's start otherwise.
std::string svgEmbedding(const std::string& type, const std::string& bytes, const std::string& element = "image",
                         const std::string& href = "data:")
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='16' "
           "height='16'><" +
           element + " width='16' height='16' xlink:href='" + href + type + ";base64," + base64Of(bytes) + "'/></svg>";
}

TEST_F(svgEmbeddedTest, pngAndJpegAreDrawnOtherFormatsRefusedByName)
{
    const rgbaPicture picture = rgbaPattern(8, 8, opaque);
    const std::string gifPicture = gif(8, 8, gifFrame(8, 8));
    const std::string inner = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>";
    const struct {
        const char* name;
        std::string svg;
        const char* refusedAs; // null: drawn
    } cases[] = {
        {"PNG", svgEmbedding("image/png", pngOf(picture)), nullptr},
        {"JPEG", svgEmbedding("image/jpeg", jpegOf(picture)), nullptr},
        {"GIF", svgEmbedding("image/gif", gifPicture), "image/gif"},
        {"BMP", svgEmbedding("image/bmp", bmp(8, 8, 24, 0, 0, bmpRows(8, 8, 24))), "image/bmp"},
        {"TGA", svgEmbedding("image/x-tga", tga(0, 2, 24, 8, 8, zeros(8 * 8 * 3))), "image/x-tga"},
        {"WebP", svgEmbedding("image/webp", riffForm("WEBP", riffChunk("VP8L", "\x2F\x07\xC0\x01\x00"))), "image/webp"},
        {"SVG as a picture", svgEmbedding("image/svg+xml", inner), "image/svg+xml"},
        // The name as librsvg reads it, a character reference resolved.
        {"a GIF behind a character reference", svgEmbedding("image/gif", gifPicture, "image", "&#100;ata:"),
         "image/gif"},
        // An SVG that <use> draws is looked into.
        {"a GIF inside a used SVG", svgEmbedding("image/svg+xml", svgEmbedding("image/gif", gifPicture), "use"),
         "image/gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const loadResult got = load("embedding.svg", c.svg);
        if (!c.refusedAs) {
            EXPECT_EQ(got.status, loadStatus::loaded) << describeLoadFailure(got, "embedding.svg");
            continue;
        }
        EXPECT_EQ(got.status, decoderVerdict::undecodable);
        const std::string message(describeLoadFailure(got, "embedding.svg").utf8_str());
        EXPECT_NE(message.find(std::string("embeds a picture of type ") + c.refusedAs), std::string::npos) << message;
    }
}

// The limits a picture on its own meets hold inside an SVG; the embedded
// pictures share the pixel limit.
TEST_F(svgEmbeddedTest, embeddedPicturesAreHeldToThePixelLimitAndTheScanCap)
{
    const std::string scan = jpegSegment(0xDA, bytes({1, 1, 0, 1, 1, 0})) + bytes({0x12, 0xFF, 0x00, 0x34});
    const std::string manyScans = jpeg(8, 8, repeated(scan, int(maxJpegScans)) + "\xFF\xD9", 0xC2);
    const std::string twoPngs = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><image width='8' "
                                "height='8' href='data:image/png;base64," +
                                base64Of(png(600, 1000)) +
                                "'/><image width='8' height='8' href='data:image/png;base64," +
                                base64Of(png(600, 1000)) + "'/></svg>";
    const struct {
        const char* name;
        std::string svg;
        std::uint64_t limit;
        const char* messagePart;
    } cases[] = {
        {"a PNG larger than the limit", svgEmbedding("image/png", png(30000, 30000)), 0,
         "embeds a picture of 30000 x 30000 pixels, more than"},
        {"a progressive JPEG of too many scans", svgEmbedding("image/jpeg", manyScans), 0,
         "embeds a progressive JPEG of 101 scans, more than the limit of 100"},
        {"two PNGs that fit only one at a time", twoPngs, 1000000,
         "embeds a picture of 600 x 1000 pixels, more than the 400000 pixels left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loader.setLimits(c.limit ? loadLimits{c.limit} : loadLimits{});
        const loadResult got = load("limits.svg", c.svg);
        EXPECT_EQ(got.status, decoderVerdict::undecodable);
        const std::string message(describeLoadFailure(got, "limits.svg").utf8_str());
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
    }
}

} // namespace
