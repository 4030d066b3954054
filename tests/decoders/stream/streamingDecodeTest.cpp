// SPDX-License-Identifier: GPL-3.0-or-later
// The grid decoded while a JPEG or PNG streams in must be the toolkit's
// decode followed by the default Scale of its stored colours, byte for byte: every kind of file the
// streaming path takes, at grid sizes that pick either scaling method, that
// enlarge, and that end on the picture's last rows and columns.

#include "testProcessGuard.h"
#include "core/size/numberText.h"
#include "decoders/full/pictureDecoding.h"
#include "decoders/stream/streamingDecode.h"
#include "loader/pictureLoader.h"
#include "platform/descriptorIo.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/wfstream.h>

#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

std::string streamingFolder()
{
    std::string namePattern = scratchPattern("streamingTest");
    char* name = namePattern.data();
    return mkdtemp(name);
}

// Sharp edges, fine stripes and smooth ramps, so that a wrong row, column or
// upsampled neighbour shows in the bytes.
wxImage edgesAndRamps(int width, int height)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, (x * 255) / std::max(1, width - 1), ((x / 3 + y) % 2) * 200 + (y & 31),
                         ((x * x + y * 7) / 5) & 255);
    return image;
}

enum class jpegColours { ycc, rgb, grey, cmyk, ycck };

struct jpegStyle {
    const char* name;
    int lumaWide;
    int lumaTall;
    jpegColours colours;
    bool progressive;
    int restartRows;
    bool arithmetic;
    int scans = 0; // for a grey picture: a progressive script of this many scans, 64 to 127
};

// A legal progressive script of `count` scans for one component: the DC
// scan, one scan a coefficient, and a refinement scan for as many of them as
// the count leaves.
std::vector<jpeg_scan_info> scanScript(int count)
{
    std::vector<jpeg_scan_info> script;
    script.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    int refinements = count - 64;
    for (int k = 1; k < 64; ++k) {
        const bool refined = refinements-- > 0;
        script.push_back({1, {0, 0, 0, 0}, k, k, 0, refined ? 1 : 0});
        if (refined)
            script.push_back({1, {0, 0, 0, 0}, k, k, 1, 0});
    }
    return script;
}

void writeJpeg(const std::string& path, const wxImage& picture, const jpegStyle& style, int quality = 85)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(picture.GetWidth());
    info.image_height = JDIMENSION(picture.GetHeight());
    const bool inks = style.colours == jpegColours::cmyk || style.colours == jpegColours::ycck;
    const int components = style.colours == jpegColours::grey ? 1 : inks ? 4 : 3;
    info.input_components = components;
    info.in_color_space = style.colours == jpegColours::grey ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (style.colours == jpegColours::rgb)
        jpeg_set_colorspace(&info, JCS_RGB);
    if (style.colours == jpegColours::ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, quality, TRUE);
    info.comp_info[0].h_samp_factor = style.lumaWide;
    info.comp_info[0].v_samp_factor = style.lumaTall;
    if (style.progressive)
        jpeg_simple_progression(&info);
    const std::vector<jpeg_scan_info> script = scanScript(style.scans);
    if (style.scans > 0) {
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    }
    info.restart_in_rows = style.restartRows;
    info.arith_code = style.arithmetic;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(picture.GetWidth()) * components);
    while (info.next_scanline < info.image_height) {
        const unsigned char* rgb = picture.GetData() + std::size_t(info.next_scanline) * picture.GetWidth() * 3;
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const unsigned char* pixel = rgb + 3 * x;
            JSAMPLE* out = row.data() + std::size_t(x) * components;
            if (components == 1)
                out[0] = pixel[1];
            else if (components == 3)
                std::copy(pixel, pixel + 3, out);
            else {
                out[0] = JSAMPLE(255 - pixel[0]);
                out[1] = JSAMPLE(255 - pixel[1]);
                out[2] = JSAMPLE(255 - pixel[2]);
                out[3] = JSAMPLE((pixel[0] + pixel[2]) / 3);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

std::vector<unsigned char> pixelBytes(const wxImage& image)
{
    const unsigned char* data = image.GetData();
    return std::vector<unsigned char>(data, data + std::size_t(image.GetWidth()) * image.GetHeight() * 3);
}

// The toolkit's way: the whole picture decoded, then its stored colours
// scaled, with neither alpha nor a mask colour to leave out of a block.
std::vector<unsigned char> toolkitGrid(const wxImage& whole, int columns, int rows)
{
    wxImage stored = whole.Copy();
    stored.ClearAlpha();
    stored.SetMask(false);
    return pixelBytes(stored.Scale(columns, rows));
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Grids that pick the nearest-pixel method (odd sizes, one cell, a single
// row or column, larger than the picture) and every block average that the
// factors below give for the picture.
std::vector<gridSize> gridsFor(int width, int height)
{
    std::vector<gridSize> grids{{1, 1},
                                {2, 1},
                                {1, 3},
                                {37, 23},
                                {120, 45},
                                {width, height},
                                {width, 1},
                                {5, height},
                                {width + 1, height + 2},
                                {2 * width, 3 * height},
                                {width - 1 > 0 ? width - 1 : 1, height}};
    for (int across : {1, 2, 3, 7})
        for (int down : {1, 2, 4, 7})
            if ((across > 1 || down > 1) && width % across == 0 && height % down == 0)
                grids.push_back({width / across, height / down});
    return grids;
}

const jpegStyle streamedStyles[] = {
    {"baseline 4:2:0", 2, 2, jpegColours::ycc, false, 0, false},
    {"baseline 4:2:2", 2, 1, jpegColours::ycc, false, 0, false},
    {"baseline 4:4:4", 1, 1, jpegColours::ycc, false, 0, false},
    {"baseline 4:4:0", 1, 2, jpegColours::ycc, false, 0, false},
    {"baseline 4:1:1", 4, 1, jpegColours::ycc, false, 0, false},
    {"progressive 4:2:0", 2, 2, jpegColours::ycc, true, 0, false},
    {"progressive 4:4:4", 1, 1, jpegColours::ycc, true, 0, false},
    {"greyscale", 1, 1, jpegColours::grey, false, 0, false},
    {"progressive greyscale", 1, 1, jpegColours::grey, true, 0, false},
    {"CMYK", 1, 1, jpegColours::cmyk, false, 0, false},
    {"YCCK 4:2:0", 2, 2, jpegColours::ycck, false, 0, false},
    {"RGB stored as RGB", 1, 1, jpegColours::rgb, false, 0, false},
    {"restart markers every row 4:2:0", 2, 2, jpegColours::ycc, false, 1, false},
    {"restart markers every 3 rows 4:2:2", 2, 1, jpegColours::ycc, false, 3, false},
};

const gridSize pictureSizes[] = {{301, 203}, {240, 160}, {17, 9}, {1, 1}};

class streamingDecodeTest : public testing::Test {
protected:
    void SetUp() override { folder = streamingFolder(); }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // Every grid of the streamed file against the toolkit's; the file must
    // take the streaming path, or the comparison proves nothing.
    void expectParity(const std::string& path, const std::string& what, bool png = false)
    {
        wxImage whole;
        ASSERT_TRUE(whole.LoadFile(path, png ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG)) << what;
        for (const gridSize& grid : gridsFor(whole.GetWidth(), whole.GetHeight())) {
            const std::string bytes = fileBytes(path);
            memorySource file(bytes);
            streamedGrid made;
            const gridRequest wanted{grid.columns, grid.rows};
            ASSERT_TRUE(png ? pngGridOf(file, wanted, made) : jpegGridOf(file, wanted, made))
                << what << " at " << grid.columns << " x " << grid.rows;
            EXPECT_EQ(made.pictureWidth, std::uint32_t(whole.GetWidth()));
            EXPECT_EQ(made.pictureHeight, std::uint32_t(whole.GetHeight()));
            EXPECT_TRUE(made.rgb == toolkitGrid(whole, grid.columns, grid.rows))
                << what << " at " << grid.columns << " x " << grid.rows;
        }
    }

    std::string folder;
};

TEST_F(streamingDecodeTest, everyKindOfJpegAtEveryGridEqualsTheToolkit)
{
    for (const gridSize& size : pictureSizes)
        for (const jpegStyle& style : streamedStyles) {
            const std::string path = folder + "/picture.jpg";
            writeJpeg(path, edgesAndRamps(size.columns, size.rows), style);
            expectParity(path, std::string(style.name) + ", " + std::to_string(size.columns) + " x " +
                                   std::to_string(size.rows));
        }
}

// Narrow pictures, where libjpeg-turbo's skipping of rows is not always the
// rows it would have read (4:2:0 up to 4 pixels wide gave another row after
// an odd row read and an even count skipped): every grid height that skips
// rows, wider than the picture as a converter's grid usually is.
TEST_F(streamingDecodeTest, narrowJpegsAtEverySkippingHeightEqualTheToolkit)
{
    const int pictureHeight = 46;
    const jpegStyle narrowStyles[] = {streamedStyles[0], streamedStyles[1], streamedStyles[2], streamedStyles[3],
                                      streamedStyles[4], streamedStyles[5], streamedStyles[10]};
    for (const jpegStyle& style : narrowStyles)
        for (int width = 1; width <= 8; ++width) {
            const std::string path = folder + "/narrow.jpg";
            writeJpeg(path, edgesAndRamps(width, pictureHeight), style, 35);
            wxImage whole;
            ASSERT_TRUE(whole.LoadFile(path, wxBITMAP_TYPE_JPEG));
            const std::string bytes = fileBytes(path);
            for (int columns : {108, width})
                for (int rows = 1; rows < pictureHeight; ++rows) {
                    memorySource file(bytes);
                    streamedGrid made;
                    SCOPED_TRACE(std::string(style.name) + ", " + std::to_string(width) + " x " +
                                 std::to_string(pictureHeight) + " at " + std::to_string(columns) + " x " +
                                 std::to_string(rows));
                    ASSERT_TRUE(jpegGridOf(file, gridRequest{columns, rows}, made));
                    EXPECT_TRUE(made.rgb == toolkitGrid(whole, columns, rows));
                }
        }
}

// Another encoder's files: the ones most pictures come from.
TEST_F(streamingDecodeTest, imageMagickJpegsEqualTheToolkit)
{
    const std::string source = folder + "/source.png";
    ASSERT_TRUE(edgesAndRamps(211, 97).SaveFile(source, wxBITMAP_TYPE_PNG));
    const struct {
        const char* name;
        const char* options;
    } cases[] = {
        {"4:2:0", "-sampling-factor 2x2"},
        {"4:2:2", "-sampling-factor 2x1"},
        {"4:4:4", "-sampling-factor 1x1"},
        {"progressive", "-interlace Plane"},
        {"greyscale", "-colorspace Gray"},
        {"CMYK (stored as YCCK)", "-colorspace CMYK"},
        {"progressive CMYK", "-colorspace CMYK -interlace Plane"},
    };
    for (const auto& made : cases) {
        const std::string path = folder + "/magick.jpg";
        const std::string command = "convert '" + source + "' " + made.options + " -quality 80 '" + path + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        expectParity(path, made.name);
    }
}

// A picture with an alpha channel whose clear pixels keep bright colours: a
// block average must count their colours as any other's.
wxImage patternWithAlpha(int width, int height)
{
    wxImage image = edgesAndRamps(width, height);
    image.SetAlpha();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetAlpha(x, y, (x + y) % 5 == 0 ? 0 : (x % 3 == 0 ? 255 : (x * 40 + y) & 255));
    return image;
}

TEST_F(streamingDecodeTest, everyKindOfPngAtEveryGridEqualsTheToolkit)
{
    const struct {
        const char* name;
        bool alpha;          // made from the picture with alpha
        const char* options; // for ImageMagick; none: as the toolkit writes it
        const char* prefix;
    } cases[] = {
        {"RGBA as the toolkit writes it", true, nullptr, ""},
        {"RGB as the toolkit writes it", false, nullptr, ""},
        {"RGBA 8-bit", true, "", "PNG32:"},
        {"RGB with a transparent colour", true, "", "PNG24:"},
        {"palette", false, "", "PNG8:"},
        {"palette with transparency", true, "", "PNG8:"},
        {"RGB 16-bit", false, "", "PNG48:"},
        {"RGBA 16-bit", true, "", "PNG64:"},
        {"greyscale 8-bit", false, "-type Grayscale -depth 8", ""},
        {"greyscale 1-bit", false, "-type Grayscale -depth 2", ""},
        {"greyscale 16-bit", false, "-type Grayscale -depth 16", ""},
        {"greyscale with alpha", true, "-type GrayscaleAlpha -depth 8", ""},
    };
    for (const gridSize& size : {gridSize{61, 37}, gridSize{120, 84}}) {
        const std::string plain = folder + "/plain.png";
        const std::string clear = folder + "/clear.png";
        ASSERT_TRUE(edgesAndRamps(size.columns, size.rows).SaveFile(plain, wxBITMAP_TYPE_PNG));
        ASSERT_TRUE(patternWithAlpha(size.columns, size.rows).SaveFile(clear, wxBITMAP_TYPE_PNG));
        for (const auto& made : cases) {
            std::string path = made.alpha ? clear : plain;
            if (made.options) {
                path = folder + "/magick.png";
                const std::string command =
                    "convert '" + (made.alpha ? clear : plain) + "' " + made.options + " '" + made.prefix + path + "'";
                ASSERT_EQ(std::system(command.c_str()), 0) << command;
            }
            expectParity(
                path, std::string(made.name) + ", " + std::to_string(size.columns) + " x " + std::to_string(size.rows),
                true);
        }
    }
}


// Files the streaming path leaves to the toolkit come back as the grid of
// the whole picture the decoder would give, or fail as they always did.
// Besides the header check, the grid decoder counts a progressive JPEG's
// scans as it reads them: one over the limit is left to the full decoder,
// whose header check refuses it.
TEST_F(streamingDecodeTest, progressiveJpegsOfTooManyScansAreLeftToTheFullDecoder)
{
    const std::string path = folder + "/scans.jpg";
    for (const int scans : {int(maxJpegScans), int(maxJpegScans) + 1}) {
        SCOPED_TRACE(scans);
        writeJpeg(path, edgesAndRamps(64, 48), {"many scans", 1, 1, jpegColours::grey, true, 0, false, scans});
        const std::string bytes = fileBytes(path);
        memorySource file(bytes);
        streamedGrid made;
        EXPECT_EQ(jpegGridOf(file, gridRequest{16, 12}, made), scans <= int(maxJpegScans));
    }
}

TEST_F(streamingDecodeTest, filesLeftToTheToolkitGiveTheToolkitsGrid)
{
    const std::string plain = folder + "/plain.jpg";
    writeJpeg(plain, edgesAndRamps(120, 90), streamedStyles[0]);
    const std::string bytes = fileBytes(plain);
    const std::string png = folder + "/plain.png";
    ASSERT_TRUE(patternWithAlpha(120, 90).SaveFile(png, wxBITMAP_TYPE_PNG));
    const std::string pngBytes = fileBytes(png);
    const std::string interlaced = folder + "/interlaced.png";
    ASSERT_EQ(std::system(("convert '" + png + "' -interlace PNG 'PNG32:" + interlaced + "'").c_str()), 0);
    const std::string arithmetic = folder + "/arithmetic.jpg";
    writeJpeg(arithmetic, edgesAndRamps(120, 90), {"arithmetic", 2, 2, jpegColours::ycc, false, 0, true});
    const std::string progressive = folder + "/progressive.jpg";
    writeJpeg(progressive, edgesAndRamps(120, 90), {"progressive", 2, 2, jpegColours::ycc, true, 0, false});
    const std::string progressiveBytes = fileBytes(progressive);
    // libjpeg warns of bytes between the last scan and the end marker once
    // it has every row's data.
    const auto lateWarning = [](const std::string& file) {
        return file.substr(0, file.size() - 2) + "late" + file.substr(file.size() - 2);
    };
    enum class taken { byToolkit, either, streamed };
    const struct {
        const char* name;
        std::string path;
        std::string contents; // written over the path when not empty
        taken way;            // garbage the decoder does not notice may stream
        long gridRows = 30;   // of 90; 4 reads rows 0, 22, 45 and 67 only
    } cases[] = {
        {"arithmetic coding", arithmetic, "", taken::byToolkit},
        {"cut in the scan", folder + "/cut.jpg", bytes.substr(0, bytes.size() * 2 / 3), taken::byToolkit},
        {"end marker missing", folder + "/noEnd.jpg", bytes.substr(0, bytes.size() - 2), taken::byToolkit},
        // Past the last row the grid reads: a skip to the end reads nothing more.
        {"cut after the last row the grid reads", folder + "/cutLate.jpg", bytes.substr(0, bytes.size() * 9 / 10),
         taken::byToolkit, 4},
        {"another frame after the last row the grid reads", folder + "/twoFrames.jpg",
         bytes.substr(0, bytes.size() * 9 / 10) + bytes.substr(2), taken::byToolkit, 4},
        {"garbage in the scan", folder + "/garbage.jpg",
         bytes.substr(0, bytes.size() / 2) + std::string(64, '\x55') + bytes.substr(bytes.size() / 2 + 64),
         taken::either},
        {"marker in the scan", folder + "/marker.jpg",
         bytes.substr(0, bytes.size() / 2) + "\xFF\xD9" + bytes.substr(bytes.size() / 2 + 2), taken::byToolkit},
        {"cut in the header", folder + "/header.jpg", bytes.substr(0, 200), taken::byToolkit},
        {"warned after its one scan", folder + "/late.jpg", lateWarning(bytes), taken::streamed},
        {"progressive, warned after its last scan", folder + "/lateProgressive.jpg", lateWarning(progressiveBytes),
         taken::streamed},
        {"progressive, garbage in a scan", folder + "/garbageProgressive.jpg",
         progressiveBytes.substr(0, progressiveBytes.size() / 2) + std::string(64, '\x55') +
             progressiveBytes.substr(progressiveBytes.size() / 2 + 64),
         taken::either},
        {"interlaced PNG", interlaced, "", taken::byToolkit},
        {"PNG cut in its data", folder + "/cut.png", pngBytes.substr(0, pngBytes.size() / 2), taken::byToolkit},
        {"PNG with a broken checksum", folder + "/checksum.png",
         pngBytes.substr(0, pngBytes.size() / 2) + char(pngBytes[pngBytes.size() / 2] ^ 1) +
             pngBytes.substr(pngBytes.size() / 2 + 1),
         taken::byToolkit},
    };
    for (const auto& file : cases) {
        if (!file.contents.empty())
            std::ofstream(file.path, std::ios::binary) << file.contents;
        const std::string contents = fileBytes(file.path);
        memorySource source(contents);
        streamedGrid made;
        const bool isPng = file.path.size() > 4 && file.path.substr(file.path.size() - 4) == ".png";
        const gridRequest grid{40, file.gridRows};
        if (file.way != taken::either) {
            EXPECT_EQ(isPng ? pngGridOf(source, grid, made) : jpegGridOf(source, grid, made),
                      file.way == taken::streamed)
                << file.name;
        }

        const ownedDescriptor picture(open(file.path.c_str(), O_RDONLY | O_CLOEXEC));
        const decodeOutcome whole = decodePictureDescriptor(picture.get(), defaultMaxPixels);
        const decodeOutcome decoded = decodePictureDescriptor(picture.get(), defaultMaxPixels, grid);
        EXPECT_EQ(decoded.answer.outcome, whole.answer.outcome) << file.name;
        EXPECT_EQ(decoded.reason, whole.reason) << file.name;
        if (whole.answer.outcome == decoderProtocol::status::decoded) {
            ASSERT_TRUE(decoded.answer.scaledToGrid) << file.name;
            EXPECT_TRUE(pixelBytes(decoded.picture) == toolkitGrid(whole.picture, 40, int(file.gridRows))) << file.name;
        }
    }
}

// Through the decoder processes, as the converter asks: rows from the
// picture's shape, and a grid the converters refuse leaving no pixels.
TEST_F(streamingDecodeTest, loaderBringsBackTheConvertersGrid)
{
    const wxImage source = edgesAndRamps(301, 203);
    const std::string jpeg = folder + "/picture.jpg";
    writeJpeg(jpeg, source, streamedStyles[0]);
    const std::string png = folder + "/picture.png";
    ASSERT_TRUE(source.SaveFile(png, wxBITMAP_TYPE_PNG));
    pictureLoader loader;
    for (const std::string& path : {jpeg, png})
        for (const gridRequest& wanted : {gridRequest{120, 0}, gridRequest{43, 29}, gridRequest{1000, 7}}) {
            const loadResult loaded = loader.load(wxString::FromUTF8(path), wanted);
            ASSERT_EQ(loaded.status, loadStatus::loaded) << path;
            EXPECT_EQ(loaded.width, 301u);
            EXPECT_EQ(loaded.height, 203u);
            const long rows = wanted.rows ? wanted.rows : heightLinesFor(wanted.columns / 2, 301, 203);
            ASSERT_TRUE(loaded.scaledToGrid) << path;
            ASSERT_EQ(loaded.picture.GetWidth(), wanted.columns);
            ASSERT_EQ(loaded.picture.GetHeight(), rows);
            wxImage whole;
            ASSERT_TRUE(whole.LoadFile(path));
            EXPECT_TRUE(pixelBytes(loaded.picture) == toolkitGrid(whole, int(wanted.columns), int(rows))) << path;
        }

    // A grid the converters refuse: the picture's size, and no pixels.
    const loadResult refused = loader.load(wxString::FromUTF8(jpeg), gridRequest{2000000000, 2000000000});
    ASSERT_EQ(refused.status, loadStatus::loaded);
    EXPECT_FALSE(refused.scaledToGrid);
    EXPECT_FALSE(refused.picture.IsOk());
    EXPECT_EQ(refused.width, 301u);
    const loadResult plain = loader.load(wxString::FromUTF8(jpeg));
    EXPECT_FALSE(plain.scaledToGrid);
    EXPECT_EQ(plain.picture.GetHeight(), 203);
}

} // namespace

namespace {

// Sized from the picture as the converter sizes its art: the grid decoder
// makes a JPEG's or PNG's grid, the full decoder a BMP's, each the toolkit's
// grid at the size chooseArtSize gives; sizes without a grid bring no pixels.
TEST_F(streamingDecodeTest, gridsSizedFromThePictureAreTheToolkits)
{
    const wxImage source = edgesAndRamps(301, 203);
    const std::string jpeg = folder + "/picture.jpg";
    writeJpeg(jpeg, source, streamedStyles[0]);
    const std::string png = folder + "/picture.png";
    const std::string bmp = folder + "/picture.bmp";
    ASSERT_TRUE(source.SaveFile(png, wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(source.SaveFile(bmp, wxBITMAP_TYPE_BMP));
    const sizeRequest sized[] = {
        sizeRequest{50, std::nullopt, std::nullopt},
        sizeRequest{std::nullopt, 20, std::nullopt},
        sizeRequest{7, 3, std::nullopt},
        sizeRequest{std::nullopt, std::nullopt, terminalArea{80, 24}},
        sizeRequest{},
        sizeRequest{std::nullopt, std::nullopt, terminalArea{1, 1}},
    };
    pictureLoader loader;
    for (const std::string& path : {jpeg, png, bmp}) {
        wxImage whole;
        ASSERT_TRUE(whole.LoadFile(path));
        for (const sizeRequest& size : sized) {
            const artSize art = chooseArtSize(size, 301, 203);
            SCOPED_TRACE(path + " at " + std::to_string(art.width) + " x " + std::to_string(art.rows));
            const loadResult loaded = loader.load(wxString::FromUTF8(path), gridRequest(size));
            ASSERT_EQ(loaded.status, loadStatus::loaded);
            EXPECT_EQ(loaded.width, 301u);
            ASSERT_TRUE(loaded.scaledToGrid);
            EXPECT_TRUE(pixelBytes(loaded.picture) == toolkitGrid(whole, int(2 * art.width), int(art.rows)));
        }
        for (const sizeRequest& none :
             {sizeRequest{0, std::nullopt, std::nullopt}, sizeRequest{1000000000, 1000000000, std::nullopt}}) {
            const loadResult loaded = loader.load(wxString::FromUTF8(path), gridRequest(none));
            ASSERT_EQ(loaded.status, loadStatus::loaded) << path;
            EXPECT_EQ(loaded.height, 203u) << path;
            EXPECT_FALSE(loaded.scaledToGrid || loaded.noMemoryForGrid || loaded.picture.IsOk()) << path;
        }
    }
}

} // namespace
