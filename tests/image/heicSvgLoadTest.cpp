// SPDX-License-Identifier: GPL-3.0-or-later
// HEIC and SVG pictures through the decoder process: the same pixels give
// the same picture as a PNG, a turned HEIC is shown upright, an SVG is drawn
// at its own size (scaled down to the limit) with its text, never reads a
// file or the network it names, and a broken or oversized file is one failed
// picture with its own message.

#include "handlerTestSupport.h"
#include "image/pictureHandlers.h"
#include "loader/loadFailure.h"
#include "loader/pictureLoader.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <libheif/heif.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace handlerTests;

class heicSvgLoadTest : public pictureFolderTest {};

heif_error appendToString(heif_context*, const void* data, size_t size, void* bytes)
{
    static_cast<std::string*>(bytes)->append(static_cast<const char*>(data), size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// Lossless HEIC: 4:4:4 with the identity matrix at full range. The
// orientation, as Exif numbers it, goes into the file as libheif writes it
// (irot and imir). Empty when this libheif cannot encode HEVC.
std::string heicOf(const rgbaPicture& picture, heif_orientation orientation = heif_orientation_normal)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return {};
    }
    EXPECT_EQ(heif_encoder_set_lossless(encoder, 1).code, heif_error_Ok);
    EXPECT_EQ(heif_encoder_set_parameter(encoder, "chroma", "444").code, heif_error_Ok);
    heif_image* image = nullptr;
    EXPECT_EQ(
        heif_image_create(picture.width, picture.height, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image).code,
        heif_error_Ok);
    EXPECT_EQ(heif_image_add_plane(image, heif_channel_interleaved, picture.width, picture.height, 8).code,
              heif_error_Ok);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(&picture.rgba[std::size_t(y) * std::size_t(picture.width) * 4], picture.width * 4,
                    plane + std::size_t(y) * std::size_t(stride));
    heif_color_profile_nclx* colours = heif_nclx_color_profile_alloc();
    colours->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
    colours->full_range_flag = 1;
    EXPECT_EQ(heif_image_set_nclx_color_profile(image, colours).code, heif_error_Ok);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    options->output_nclx_profile = colours;
    EXPECT_EQ(heif_context_encode_image(context, image, encoder, options, nullptr).code, heif_error_Ok);
    std::string bytes;
    heif_writer writer{1, appendToString};
    EXPECT_EQ(heif_context_write(context, &writer, &bytes).code, heif_error_Ok);
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(colours);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

// Every image size property (ispe) rewritten to claim this size.
std::string claimingSize(std::string file, std::uint32_t width, std::uint32_t height)
{
    for (std::size_t at = file.find("ispe"); at != std::string::npos; at = file.find("ispe", at + 4))
        for (int i = 0; i < 4; ++i) {
            file[at + 8 + i] = char(width >> (24 - 8 * i));
            file[at + 12 + i] = char(height >> (24 - 8 * i));
        }
    return file;
}

// An SVG of the blocks of `picture`, one opaque rectangle per pixel run of a
// row; `block` letters become rectangles of that colour.
std::string svgOf(const rgbaPicture& picture, const std::string& attributes = "")
{
    std::string svg = "<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg' width='" +
                      std::to_string(picture.width) + "' height='" + std::to_string(picture.height) + "' " +
                      attributes + " shape-rendering='crispEdges'>\n";
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = &picture.rgba[(std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 4];
            if (p[3] == 0)
                continue;
            char rect[160];
            std::snprintf(rect, sizeof rect, "<rect x='%d' y='%d' width='1' height='1' fill='#%02x%02x%02x'/>\n", x, y,
                          p[0], p[1], p[2]);
            svg += rect;
        }
    return svg + "</svg>\n";
}

TEST_F(heicSvgLoadTest, theSamePixelsGiveThePngsPicture)
{
    const rgbaPicture opaquePicture = rgbaPattern(37, 21, opaque);
    // Transparent pixels keep no colour in an SVG: they are black and clear.
    rgbaPicture cutOutPicture = rgbaPattern(19, 11, cutOut);
    for (std::size_t i = 0; i < cutOutPicture.rgba.size(); i += 4)
        if (cutOutPicture.rgba[i + 3] == 0)
            std::fill_n(&cutOutPicture.rgba[i], 3, 0);
    const struct {
        const char* name;
        const rgbaPicture& picture;
        std::string bytes;
    } files[] = {
        {"opaque.heic", opaquePicture, heicOf(opaquePicture)},
        {"opaque.svg", opaquePicture, svgOf(opaquePicture)},
        {"cut out.svg", cutOutPicture, svgOf(cutOutPicture)},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        if (file.bytes.empty())
            continue; // this libheif has no HEVC encoder
        const loadResult png = load("same.png", pngOf(file.picture));
        ASSERT_EQ(png.status, loadStatus::loaded) << describeLoadFailure(png, "same.png");
        const loadResult got = load(file.name, file.bytes);
        ASSERT_EQ(got.status, loadStatus::loaded) << describeLoadFailure(got, file.name);
        expectSamePicture(got.picture, png.picture);
    }
}

// libheif applies the rotation and mirror the file asks for, and the size
// the header check tells is the upright one.
TEST_F(heicSvgLoadTest, aTurnedHeicIsShownUpright)
{
    const std::vector<std::string> stored = {"ABC", "DEF"};
    const struct {
        const char* name;
        heif_orientation orientation;
        std::vector<std::string> shown;
    } cases[] = {
        {"turned clockwise", heif_orientation_rotate_90_cw, {"DA", "EB", "FC"}},
        {"turned anticlockwise", heif_orientation_rotate_270_cw, {"CF", "BE", "AD"}},
        {"upside down", heif_orientation_rotate_180, {"FED", "CBA"}},
        {"mirrored", heif_orientation_flip_horizontally, {"CBA", "FED"}},
        {"transposed", heif_orientation_rotate_90_cw_then_flip_horizontally, {"AD", "BE", "CF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string heic = heicOf(blockPicture(stored, 8), c.orientation);
        if (heic.empty())
            return;
        expectShownUpright("turned.heic", heic, c.shown, 8);
    }
}

TEST_F(heicSvgLoadTest, anSvgIsDrawnAtItsOwnSizeScaledDownToTheLimit)
{
    const struct {
        const char* name;
        std::string svg;
        std::uint64_t limit;
        int width, height;
    } cases[] = {
        {"width and height", "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='20'/>", 0, 30, 20},
        {"absolute units", "<svg xmlns='http://www.w3.org/2000/svg' width='0.5in' height='12pt'/>", 0, 48, 16},
        {"a viewBox alone", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40.5 10'/>", 0, 41, 10},
        {"sized in font units (12 pixels)", "<svg xmlns='http://www.w3.org/2000/svg' width='2em' height='1em'/>", 0, 24,
         12},
        {"scaled down", "<svg xmlns='http://www.w3.org/2000/svg' width='4000' height='1000'/>", 10000, 200, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loader.setLimits(c.limit ? loadLimits{c.limit} : loadLimits{});
        const loadResult got = load("sized.svg", c.svg);
        ASSERT_EQ(got.status, loadStatus::loaded) << describeLoadFailure(got, "sized.svg");
        EXPECT_EQ(got.picture.GetSize(), wxSize(c.width, c.height));
    }
}

// The text of an SVG is drawn in the decoder process, which reads the
// system's fonts and nothing else.
TEST_F(heicSvgLoadTest, svgTextIsDrawn)
{
    const std::string page = "<svg xmlns='http://www.w3.org/2000/svg' width='80' height='30'>"
                             "<rect width='80' height='30' fill='white'/>";
    const loadResult text = load("text.svg", page + "<text x='2' y='24' font-size='24'>Ab</text></svg>");
    ASSERT_EQ(text.status, loadStatus::loaded) << describeLoadFailure(text, "text.svg");
    const wxImage& picture = text.picture;
    int inked = 0;
    for (int i = 0; i < picture.GetWidth() * picture.GetHeight(); ++i)
        inked += picture.GetData()[3 * i] < 128;
    EXPECT_GT(inked, 20) << "dark pixels of the text";
}

// The references an SVG can make to other files and to the network, none of
// which may be followed.
std::vector<std::string> svgsReferring(const std::string& folder, const std::string& address)
{
    const std::string open = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                             "xmlns:xi='http://www.w3.org/2001/XInclude' width='20' height='20'>";
    const std::string file = "file://" + folder;
    return {
        open + "<image href='" + file + "/picture.png' width='20' height='20'/></svg>",
        open + "<image xlink:href='picture.png' width='20' height='20'/></svg>",
        open + "<image href='" + folder + "/picture.png' width='20' height='20'/></svg>",
        open + "<rect width='20' height='20' fill='url(" + file + "/other.svg#paint)'/></svg>",
        open + "<use href='" + file + "/other.svg#shape'/></svg>",
        open + "<style>@import url('" + file + "/style.css');</style><rect width='5' height='5'/></svg>",
        "<?xml-stylesheet type='text/css' href='" + file + "/style.css'?>" + open + "</svg>",
        "<!DOCTYPE svg [<!ENTITY outside SYSTEM '" + file + "/words.txt'>]>" + open +
            "<text y='10'>&outside;</text></svg>",
        open + "<xi:include href='" + file + "/words.txt' parse='text'/></svg>",
        open + "<image href='" + address + "/picture.png' width='20' height='20'/></svg>",
        open + "<rect width='20' height='20' style='fill: url(" + address + "/other.svg#paint)'/></svg>",
    };
}

// The files it names are watched for being opened, and a socket listens
// where it names the network; the SVG is drawn in this process (the handler
// alone, without the decoder's confinement) and in the decoder process.
TEST_F(heicSvgLoadTest, anSvgNeverReadsWhatItRefersTo)
{
    const std::string referred = folder + "/referred";
    ASSERT_EQ(mkdir(referred.c_str(), 0700), 0);
    const std::string png = pngOf(rgbaPattern(4, 4, opaque));
    const std::pair<const char*, std::string> files[] = {
        {"picture.png", png},
        {"other.svg", "<svg xmlns='http://www.w3.org/2000/svg'><linearGradient id='paint'/><rect id='shape' "
                      "width='9' height='9'/></svg>"},
        {"style.css", "rect { fill: red; }"},
        {"words.txt", "words"},
    };
    for (const auto& [name, bytes] : files)
        std::ofstream(referred + "/" + name, std::ios::binary) << bytes;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, referred.c_str(), IN_OPEN | IN_ACCESS), 0);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in here{};
    here.sin_family = AF_INET;
    here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof here;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&here), sizeof here), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&here), &length), 0);
    const std::string address = "http://127.0.0.1:" + std::to_string(ntohs(here.sin_port));

    int index = 0;
    for (const std::string& svg : svgsReferring(referred, address)) {
        SCOPED_TRACE(svg);
        // In this process, from a file beside the referred one.
        const std::string path = referred + "/../drawn" + std::to_string(index++) + ".svg";
        std::ofstream(path, std::ios::binary) << svg;
        wxImage inProcess;
        {
            wxLogNull quiet; // a refused reference may be logged; the picture is drawn without it
            inProcess.LoadFile(path, svgBitmapType);
        }
        const loadResult confined = load("drawn.svg", svg);
        EXPECT_NE(confined.status, loaderCase::decoderStopped) << describeLoadFailure(confined, "drawn.svg");
        char events[4096];
        EXPECT_LT(read(watch, events, sizeof events), 0) << "a referred file was opened";
        EXPECT_EQ(errno, EAGAIN);
        EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "the network was reached";
    }
    close(listener);
    close(watch);
}

TEST_F(heicSvgLoadTest, brokenAndOversizedFilesFailWithTheirOwnMessage)
{
    const std::string heic = heicOf(rgbaPattern(37, 21, opaque));
    std::vector<brokenFile> cases = {
        {"cut.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='5' height",
         decoderVerdict::undecodable, "the SVG document is damaged (librsvg:"},
        {"no size.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='5' height='5'/></svg>",
         decoderVerdict::damaged, "is damaged: it gives no size (width and height, or a viewBox)"},
        {"absurd.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='1e15' height='1'/>", decoderVerdict::damaged,
         "is damaged: its size of 1e+15 x 1 pixels cannot be drawn"},
        {"absurd in font units.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='1e12em' height='1em'/>",
         decoderVerdict::undecodable, "cannot be read as a picture: the SVG picture: its size of"},
    };
    if (!heic.empty()) {
        cases.push_back({"cut.heic", heic.substr(0, heic.size() - 40), decoderVerdict::undecodable,
                         "cannot be read as a picture: the HEIC file structure is damaged (libheif: Invalid input"});
        cases.push_back({"bomb.heic", claimingSize(heic, 20000, 20000), decoderVerdict::tooLarge,
                         "20000 x 20000 pixels, more than the limit"});
        cases.push_back({"no meta.heic", heic.substr(0, heic.find("meta") + 20), decoderVerdict::damaged,
                         "is damaged: a box runs past the end"});
    }
    expectEachFails(cases, svgOf(rgbaPattern(9, 7, opaque)));
}

// The toolkit finds the handlers by extension and by MIME type, and by
// content: an HEIC by the brands of its file type box, an SVG by its root
// element, leaving the stream where it was.
TEST_F(heicSvgLoadTest, theToolkitFindsTheHandlers)
{
    const rgbaPicture picture = rgbaPattern(9, 7, opaque);
    expectHandlersFound({{"heic", "image/heic", heicBitmapType, heicOf(picture)},
                         {"heif", "image/heic", heicBitmapType, ""},
                         {"svg", "image/svg+xml", svgBitmapType, svgOf(picture)}},
                        pngOf(picture));
}

} // namespace
