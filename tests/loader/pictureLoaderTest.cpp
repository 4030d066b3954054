// SPDX-License-Identifier: GPL-3.0-or-later
// The picture loader against hostile and odd files: each one is one failed
// picture with its own message, and the loader goes on serving the next.

#include "loader/loadFailure.h"
#include "testProcessGuard.h"
#include "loader/pictureLoader.h"
#include "protocol/decoderChannel.h"

#include <gtest/gtest.h>

#include "loadStatusPrinting.h"
#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folderForTest()
{
    std::string namePattern = scratchPattern("loaderTest");
    char* name = namePattern.data();
    return mkdtemp(name);
}

void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

wxImage pattern(int width, int height)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, (x * 37) & 255, (y * 59) & 255, (x * y) & 255);
    return image;
}

std::string encoded(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, type));
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// The toolkit cannot write a GIF without a palette; ImageMagick (a test
// dependency) draws one.
std::string gifPicture(int width, int height)
{
    std::string namePattern = scratchPattern("loaderGif");
    char* name = namePattern.data();
    const int fd = mkstemp(name);
    close(fd);
    const std::string target = std::string("gif:") + name;
    const std::string command =
        "convert -size " + std::to_string(width) + "x" + std::to_string(height) + " gradient:red-blue " + target;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    unlink(name);
    return bytes.str();
}

void putBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

void putLittleEndian16(std::string& bytes, std::size_t at, unsigned value)
{
    bytes[at] = char(value & 255);
    bytes[at + 1] = char(value >> 8);
}

// A PNG declaring 26000 x 26000 in its header.
std::string pngBomb()
{
    std::string png = encoded(pattern(8, 8), wxBITMAP_TYPE_PNG);
    putBigEndian32(png, 16, 26000);
    putBigEndian32(png, 20, 26000);
    return png;
}

// A JPEG cut right after its headers, declaring 26000 x 26000.
std::string jpegBomb()
{
    std::string jpeg = encoded(pattern(8, 8), wxBITMAP_TYPE_JPEG);
    const std::size_t frame = jpeg.find("\xff\xc0");
    jpeg[frame + 5] = char(26000 >> 8), jpeg[frame + 6] = char(26000 & 255);
    jpeg[frame + 7] = char(26000 >> 8), jpeg[frame + 8] = char(26000 & 255);
    return jpeg.substr(0, jpeg.find("\xff\xda") + 20);
}

std::string gifWithImageBlockWidth(unsigned width)
{
    std::string gif = gifPicture(8, 8);
    const std::size_t block = gif.find(',', 13);
    putLittleEndian16(gif, block + 5, width);
    return gif;
}

std::string pcxWithLineBytes(unsigned bytesPerLine)
{
    std::string pcx = encoded(pattern(40, 30), wxBITMAP_TYPE_PCX);
    putLittleEndian16(pcx, 66, bytesPerLine);
    return pcx;
}

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes += char(std::stoi(hex.substr(at, 2), nullptr, 16));
    return bytes;
}

// A PCX of version 0 that the TGA handler claims as well: once the PCX
// handler refuses it, a load that may try every handler crashes in the TGA one.
const char* const oldPcxAlsoTga =
    "0a004343430343434343434343600000100000000000de004381817a81818100000000000000b149957776144b4b434343431a434343"
    "ffffffff43434343434343439898980000000001b10000001400434343431a4343434343434343434343434343980000000"
    "1b1000000144343434398989898989800000001b100000014";

struct hostileCase {
    const char* name;
    std::string bytes;
    loadStatus expected;
    const char* messagePart;
};

class pictureLoaderTest : public testing::Test {
protected:
    void SetUp() override { folder = folderForTest(); }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string path(const std::string& name) const { return folder + "/" + name; }
    // The stand-in decoder under the name that chooses what it does.
    std::string standIn(const std::string& behaviour) const
    {
        const std::string link = path(behaviour);
        symlink(TESSARINE_STAND_IN_PATH, link.c_str());
        return link;
    }

    std::string folder;
};

TEST_F(pictureLoaderTest, hostileFilesFailAloneWithTheirOwnMessage)
{
    const std::string png = encoded(pattern(64, 48), wxBITMAP_TYPE_PNG);
    const std::string jpeg = encoded(pattern(64, 48), wxBITMAP_TYPE_JPEG);
    const std::string gif = gifPicture(64, 48);
    std::string tiffBomb = encoded(pattern(8, 8), wxBITMAP_TYPE_TIFF);
    const hostileCase cases[] = {
        {"maxval0.ppm", std::string("P6\n1 1\n0\n\0\0\0", 12), decoderVerdict::damaged, "maximum value"},
        {"maxval0 one line.ppm", std::string("P6 1 1 0\n\0\0\0", 12), decoderVerdict::damaged, "is damaged"},
        {"zero width.gif", gifWithImageBlockWidth(0), decoderVerdict::damaged, "0 pixels"},
        {"short lines.pcx", pcxWithLineBytes(1), decoderVerdict::damaged, "damaged"},
        {"bomb.png", pngBomb(), decoderVerdict::tooLarge, "26000 x 26000 pixels, more than the limit of 268435456"},
        {"bomb.jpg", jpegBomb(), decoderVerdict::tooLarge, "26000 x 26000"},
        {"bomb.ppm", "P6\n26000 26000\n255\n" + std::string(64, '\0'), decoderVerdict::tooLarge, "26000 x 26000"},
        {"wide block.gif", gifWithImageBlockWidth(60000), decoderVerdict::damaged, "is damaged"},
        {"half.png", png.substr(0, png.size() / 2), decoderVerdict::damaged, "the file ends before its last chunk"},
        {"cut.jpg", jpeg.substr(0, jpeg.size() - 40), decoderVerdict::damaged, "end-of-image"},
        {"cut.gif", gif.substr(0, gif.size() / 2), decoderVerdict::damaged, "ends inside an image block"},
        {"old version.pcx", fromHex(oldPcxAlsoTga), decoderVerdict::undecodable, "version number too low"},
        {"empty.png", "", decoderVerdict::empty, "is empty: it holds no picture"},
        {"notes.txt", "This is not a picture.\n", decoderVerdict::unknownFormat, "not a picture in any format"},
    };
    pictureLoader loader;
    for (const hostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(c.name), c.bytes);
        const loadResult result = loader.load(path(c.name));
        EXPECT_EQ(result.status, c.expected);
        EXPECT_FALSE(result.picture.IsOk());
        const std::string message(describeLoadFailure(result, c.name).utf8_str());
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
        EXPECT_NE(message.find(c.name), std::string::npos) << message;
        // The same loader still serves a sound picture after each one.
        writeBytes(path("good.png"), png);
        EXPECT_EQ(loader.load(path("good.png")).status, loadStatus::loaded);
    }
}

TEST_F(pictureLoaderTest, onlyRegularFilesAreOpened)
{
    ASSERT_EQ(mkfifo(path("pipe.png").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(path("folder.png").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/zero", path("zero.png").c_str()), 0);
    writeBytes(path("file"), "x");
    const struct {
        std::string path;
        loadStatus expected;
        const char* messagePart;
    } cases[] = {
        {path("pipe.png"), decoderVerdict::notRegular, "is a named pipe"},
        {path("folder.png"), decoderVerdict::notRegular, "is a folder"},
        {"/dev/zero", decoderVerdict::notRegular, "is a device"},
        {path("zero.png"), decoderVerdict::notRegular, "is a device"},
        {path("missing.png"), decoderVerdict::cannotOpen, "No such file"},
        {path("file/under a file.png"), decoderVerdict::cannotOpen, "Not a directory"},
    };
    pictureLoader loader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const loadResult result = loader.load(c.path);
        EXPECT_EQ(result.status, c.expected);
        const std::string message(describeLoadFailure(result, c.path).utf8_str());
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
    }
}

// What comes back is exactly what the toolkit decodes in this process: pixels,
// alpha and mask.
TEST_F(pictureLoaderTest, decodedPicturesEqualTheToolkitsOwn)
{
    wxImage withAlpha = pattern(33, 17);
    withAlpha.SetAlpha();
    for (int i = 0; i < 33 * 17; ++i)
        withAlpha.GetAlpha()[i] = (unsigned char)(i * 7);
    wxImage masked = pattern(20, 10);
    masked.SetRGB(wxRect(0, 0, 5, 5), 1, 2, 3);
    masked.SetMaskColour(1, 2, 3);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain.png", encoded(pattern(64, 48), wxBITMAP_TYPE_PNG)},
        {"alpha.png", encoded(withAlpha, wxBITMAP_TYPE_PNG)},
        {"photo.jpg", encoded(pattern(64, 48), wxBITMAP_TYPE_JPEG)},
        {"masked.bmp", encoded(masked, wxBITMAP_TYPE_BMP)},
        {"grey.gif", gifPicture(30, 20)},
        {"page.tif", encoded(pattern(31, 7), wxBITMAP_TYPE_TIFF)},
        {"plain.ppm", encoded(pattern(5, 9), wxBITMAP_TYPE_PNM)},
        {"plain.pcx", encoded(pattern(40, 30), wxBITMAP_TYPE_PCX)},
        {"icon.ico", encoded(masked, wxBITMAP_TYPE_ICO)},
    };
    pictureLoader loader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(c.name), c.bytes);
        wxImage expected;
        ASSERT_TRUE(expected.LoadFile(path(c.name), wxBITMAP_TYPE_ANY, -1));
        const loadResult result = loader.load(path(c.name));
        ASSERT_EQ(result.status, loadStatus::loaded) << describeLoadFailure(result, c.name);
        const wxImage& got = result.picture;
        ASSERT_EQ(got.GetSize(), expected.GetSize());
        const std::size_t pixels = std::size_t(got.GetWidth()) * std::size_t(got.GetHeight());
        EXPECT_EQ(std::string((const char*)got.GetData(), 3 * pixels),
                  std::string((const char*)expected.GetData(), 3 * pixels));
        ASSERT_EQ(got.HasAlpha(), expected.HasAlpha());
        if (got.HasAlpha()) {
            EXPECT_EQ(std::string((const char*)got.GetAlpha(), pixels),
                      std::string((const char*)expected.GetAlpha(), pixels));
        }
        ASSERT_EQ(got.HasMask(), expected.HasMask());
        if (got.HasMask()) {
            EXPECT_EQ(got.GetMaskRed(), expected.GetMaskRed());
            EXPECT_EQ(got.GetMaskGreen(), expected.GetMaskGreen());
            EXPECT_EQ(got.GetMaskBlue(), expected.GetMaskBlue());
        }
    }
}

TEST_F(pictureLoaderTest, theLimitComesFromTheCaller)
{
    writeBytes(path("wide.png"), encoded(pattern(100, 10), wxBITMAP_TYPE_PNG));
    pictureLoader strict(loadLimits{999});
    const loadResult refused = strict.load(path("wide.png"));
    EXPECT_EQ(refused.status, decoderVerdict::tooLarge);
    EXPECT_NE(std::string(describeLoadFailure(refused, "wide.png").utf8_str())
                  .find("100 x 10 pixels, more than the limit of 999"),
              std::string::npos);
    pictureLoader enough(loadLimits{1000});
    EXPECT_EQ(enough.load(path("wide.png")).status, loadStatus::loaded);
}

// Grids of JPEGs and PNGs come from the grid decoder alone, other grids and
// whole pictures from the full decoder. A grid decoder that dies or hangs
// fails that picture like the full one; one that is missing only leaves its
// grids to the full decoder.
TEST_F(pictureLoaderTest, gridsOfJpegsAndPngsComeFromTheGridDecoder)
{
    const wxImage picture = pattern(40, 30);
    writeBytes(path("p.png"), encoded(picture, wxBITMAP_TYPE_PNG));
    writeBytes(path("p.jpg"), encoded(picture, wxBITMAP_TYPE_JPEG));
    writeBytes(path("p.bmp"), encoded(picture, wxBITMAP_TYPE_BMP));
    const gridRequest grid{8, 6};
    const std::string missing = path("no such decoder");
    const struct {
        const char* file;
        bool asGrid;
        std::string fullDecoder; // empty: this build's
        std::string gridDecoder;
        loadStatus expected;
    } cases[] = {
        {"p.png", true, missing, "", loadStatus::loaded},
        {"p.jpg", true, missing, "", loadStatus::loaded},
        {"p.bmp", true, missing, "", loaderCase::noDecoder},
        {"p.png", false, missing, "", loaderCase::noDecoder},
        {"p.bmp", true, "", missing, loadStatus::loaded},
        {"p.png", true, "", missing, loadStatus::loaded},
        {"p.png", true, "", standIn("diesOnPicture"), loaderCase::decoderStopped},
        {"p.jpg", true, "", standIn("hangs"), loaderCase::timedOut},
        {"p.jpg", true, "", standIn("exitsAtOnce"), loadStatus::loaded},
    };
    const std::string realFull = std::getenv("TESSARINE_DECODER");
    const std::string realGrid = std::getenv("TESSARINE_GRID_DECODER");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.asGrid ? " as a grid" : " whole") + ", full decoder " + c.fullDecoder +
                     ", grid decoder " + c.gridDecoder);
        setenv("TESSARINE_DECODER", (c.fullDecoder.empty() ? realFull : c.fullDecoder).c_str(), 1);
        setenv("TESSARINE_GRID_DECODER", (c.gridDecoder.empty() ? realGrid : c.gridDecoder).c_str(), 1);
        pictureLoader loader(loadLimits{defaultMaxPixels, 3, 3});
        const loadResult result = loader.load(path(c.file), c.asGrid ? grid : gridRequest());
        EXPECT_EQ(result.status, c.expected);
        if (c.expected == loadStatus::loaded) {
            EXPECT_EQ(result.picture.GetWidth(), c.asGrid ? 8 : 40);
        }
    }
    setenv("TESSARINE_DECODER", realFull.c_str(), 1);
    setenv("TESSARINE_GRID_DECODER", realGrid.c_str(), 1);
}

// The loader's own rules on what a decoder answers, each against a stand-in
// full decoder that breaks only that rule: the full decoder must take every
// file, and a grid must be the grid asked for.
TEST_F(pictureLoaderTest, aDecoderAnswerOutsideTheProtocolFailsThePicture)
{
    writeBytes(path("p.bmp"), encoded(pattern(40, 30), wxBITMAP_TYPE_BMP));
    const gridRequest grid{8, 6};
    const struct {
        const char* behaviour;
        loadStatus expected;
    } cases[] = {
        {"gridAsAsked", loadStatus::loaded},
        {"gridOfARowMore", loaderCase::decoderStopped},
        {"declines", loaderCase::decoderStopped},
    };
    const std::string real = std::getenv("TESSARINE_DECODER");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        setenv("TESSARINE_DECODER", standIn(c.behaviour).c_str(), 1);
        pictureLoader loader(loadLimits{defaultMaxPixels, 3, 3});
        const loadResult result = loader.load(path("p.bmp"), grid);
        EXPECT_EQ(result.status, c.expected);
        if (c.expected == loadStatus::loaded) {
            EXPECT_TRUE(result.scaledToGrid);
            EXPECT_EQ(result.picture.GetWidth(), 8);
            EXPECT_EQ(result.picture.GetHeight(), 6);
        }
    }
    setenv("TESSARINE_DECODER", real.c_str(), 1);
}

// The limits a decoder works under, read by a stand-in inside the decoder
// process while it has the picture: processor time for this picture on top of
// what it used on the ones before, and the address space its share gives.
TEST_F(pictureLoaderTest, aDecoderWorksUnderItsTimeAndMemoryLimits)
{
    writeBytes(path("p.bmp"), encoded(pattern(4, 4), wxBITMAP_TYPE_BMP));
    const std::string real = std::getenv("TESSARINE_DECODER");
    setenv("TESSARINE_DECODER", standIn("reportsLimits").c_str(), 1);
    const std::uint64_t share = std::uint64_t(3) << 30;
    loadLimits limits{defaultMaxPixels, 3, 30};
    limits.memoryBytes = share;
    pictureLoader loader(limits);
    for (int picture = 0; picture < 2; ++picture) {
        SCOPED_TRACE(picture);
        const loadResult result = loader.load(path("p.bmp"));
        ASSERT_EQ(result.status, decoderVerdict::undecodable);
        unsigned long long cpuLimit = 0, usedSeconds = 0;
        char memory[32] = {};
        ASSERT_EQ(std::sscanf(result.reason.c_str(), "cpu %llu used %llu memory %31s", &cpuLimit, &usedSeconds, memory),
                  3)
            << result.reason;
        // The seconds used, rounded up, and the picture's 3; a second may
        // have passed between setting the limit and reading it.
        EXPECT_GE(cpuLimit + 1, usedSeconds + 1 + 3) << result.reason;
        EXPECT_LE(cpuLimit, usedSeconds + 1 + 3) << result.reason;
        if (picture == 1) {
            EXPECT_GE(usedSeconds, 1u) << "the stand-in did not spin on the first picture";
        }
        // No limit on memory in the sanitizer build, whose shadow memory
        // would not fit one.
        if (decoderChannel::memoryLimitFor(defaultMaxPixels) > 0) {
            EXPECT_EQ(std::string(memory), std::to_string(share));
        }
    }
    setenv("TESSARINE_DECODER", real.c_str(), 1);
}

// A decoder that dies or hangs is one failed picture; the next picture gets a
// fresh decoder.
TEST_F(pictureLoaderTest, aDeadOrHungDecoderFailsOnlyThatPicture)
{
    writeBytes(path("good.png"), encoded(pattern(8, 8), wxBITMAP_TYPE_PNG));
    const struct {
        const char* behaviour;
        int wallSeconds;
        loadStatus expected;
        const char* messagePart;
    } cases[] = {
        {"diesOnPicture", 3, loaderCase::decoderStopped, "made the decoder fail"},
        {"hangs", 3, loaderCase::timedOut, "not done within the limit of 3 s of wall-clock time"},
        // As a decoder over its processor time ends: by SIGXCPU, however
        // long a busy machine takes to give it that time.
        {"spins", 120, loaderCase::outOfCpuTime,
         "took too long to decode: it used more than the limit of 3 s of processor time"},
        {"garbage", 3, loaderCase::decoderStopped, "made the decoder fail"},
        // As with a library missing: no picture is to blame.
        {"exitsAtOnce", 3, loaderCase::noDecoder, "could not be started (it stopped at once, with exit status 127)"},
    };
    const std::string real = std::getenv("TESSARINE_DECODER");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        setenv("TESSARINE_DECODER", standIn(c.behaviour).c_str(), 1);
        pictureLoader loader(loadLimits{defaultMaxPixels, 3, c.wallSeconds});
        const loadResult result = loader.load(path("good.png"));
        loader.setLimits(loadLimits()); // a slow machine may take a while to start the real one
        EXPECT_EQ(result.status, c.expected);
        EXPECT_NE(std::string(describeLoadFailure(result, "good.png").utf8_str()).find(c.messagePart),
                  std::string::npos);
        setenv("TESSARINE_DECODER", real.c_str(), 1);
        EXPECT_EQ(loader.load(path("good.png")).status, loadStatus::loaded);
    }
    setenv("TESSARINE_DECODER", path("no such decoder").c_str(), 1);
    pictureLoader missing;
    const loadResult result = missing.load(path("good.png"));
    setenv("TESSARINE_DECODER", real.c_str(), 1);
    EXPECT_EQ(result.status, loaderCase::noDecoder);
    EXPECT_NE(std::string(describeLoadFailure(result, "good.png").utf8_str()).find("could not be started"),
              std::string::npos);
}

} // namespace
