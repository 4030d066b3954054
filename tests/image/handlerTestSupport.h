// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests of our picture handlers share: pictures made of known
// pixels, the same pixels as a PNG, and loading files through the decoder
// process.
#pragma once

#include "loader/loadFailure.h"
#include "testProcessGuard.h"
#include "loader/pictureLoader.h"
#include "../loader/loadStatusPrinting.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace handlerTests {

struct rgbaPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// Ramps, stripes and a few hard edges; `alphaOf` gives each pixel's alpha.
inline rgbaPicture rgbaPattern(int width, int height, const std::function<int(int x, int y)>& alphaOf)
{
    rgbaPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.rgba.insert(picture.rgba.end(),
                                {(unsigned char)(x * 255 / (width - 1)),
                                 (unsigned char)(((x / 3 + y) % 2) * 200 + (y & 31)),
                                 (unsigned char)((x * x + y * 7) / 5), (unsigned char)alphaOf(x, y)});
    return picture;
}

// A picture of solid blocks, `block` pixels square, one for each letter of
// `rows` (A to F, each its own colour far from the others).
inline rgbaPicture blockPicture(const std::vector<std::string>& rows, int block)
{
    static const unsigned char colours[6][3] = {{220, 30, 30},  {30, 200, 40},  {40, 50, 230},
                                                {240, 230, 40}, {30, 220, 230}, {230, 40, 220}};
    rgbaPicture picture{int(rows[0].size()) * block, int(rows.size()) * block, {}};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* colour = colours[rows[std::size_t(y / block)][std::size_t(x / block)] - 'A'];
            picture.rgba.insert(picture.rgba.end(), {colour[0], colour[1], colour[2], 255});
        }
    return picture;
}

inline int opaque(int, int) { return 255; }
inline int cutOut(int x, int y) { return (x + y) % 5 == 0 ? 0 : 255; } // only 0 and 255
inline int graded(int x, int y) { return (x * 29 + y * 11) % 256; }    // every level, 0 included

// The same pixels as the toolkit writes them into a PNG.
inline std::string pngOf(const rgbaPicture& picture)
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

class pictureFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string namePattern = scratchPattern("handlerTest");
        char* name = namePattern.data();
        folder = mkdtemp(name);
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    loadResult load(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return loader.load(path);
    }

    // Each file fails with its status and a message holding its part; the
    // decoder is still there for `good` after each.
    struct brokenFile {
        const char* name;
        std::string bytes;
        loadStatus expected;
        const char* messagePart;
    };
    void expectEachFails(const std::vector<brokenFile>& files, const std::string& good)
    {
        for (const brokenFile& file : files) {
            SCOPED_TRACE(file.name);
            const loadResult result = load(file.name, file.bytes);
            EXPECT_EQ(result.status, file.expected);
            EXPECT_FALSE(result.picture.IsOk());
            const std::string message(describeLoadFailure(result, file.name).utf8_str());
            EXPECT_NE(message.find(file.messagePart), std::string::npos) << message;
            EXPECT_EQ(load("good", good).status, loadStatus::loaded);
        }
    }

    // The turned file `turned` is shown as `shown` (rows of blocks `block`
    // pixels square), and a limit just below that size refuses it naming the
    // upright size.
    void expectShownUpright(const std::string& name, const std::string& turned, const std::vector<std::string>& shown,
                            int block);

    std::string folder;
    pictureLoader loader;
};

// Where two byte runs first differ, or -1.
inline long firstDifference(const unsigned char* got, const unsigned char* expected, std::size_t count)
{
    const auto at = std::mismatch(got, got + count, expected);
    return at.first == got + count ? -1 : long(at.first - got);
}

// Every pixel within `tolerance` of the other's in each colour, for lossy
// encodings.
inline void expectNearlySamePicture(const wxImage& got, const wxImage& expected, int tolerance)
{
    ASSERT_EQ(got.GetSize(), expected.GetSize());
    const std::size_t bytes = std::size_t(got.GetWidth()) * std::size_t(got.GetHeight()) * 3;
    for (std::size_t i = 0; i < bytes; ++i)
        ASSERT_LE(std::abs(int(got.GetData()[i]) - int(expected.GetData()[i])), tolerance) << "colour byte " << i;
}

inline void expectSamePicture(const wxImage& got, const wxImage& expected)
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

inline void pictureFolderTest::expectShownUpright(const std::string& name, const std::string& turned,
                                                  const std::vector<std::string>& shown, int block)
{
    const loadResult expected = load("shown.png", pngOf(blockPicture(shown, block)));
    const loadResult got = load(name, turned);
    ASSERT_EQ(got.status, loadStatus::loaded) << describeLoadFailure(got, name);
    expectSamePicture(got.picture, expected.picture);
    const std::uint64_t width = shown[0].size() * std::size_t(block), height = shown.size() * std::size_t(block);
    loader.setLimits(loadLimits{width * height - 1});
    const loadResult refused = load(name, turned);
    loader.setLimits(loadLimits{});
    EXPECT_EQ(refused.status, decoderVerdict::tooLarge);
    EXPECT_EQ(refused.width, width);
    EXPECT_EQ(refused.height, height);
}

// The toolkit finds our handlers by extension and by MIME type (file
// dialogs and lookups by name), and by content, leaving the stream where it
// was for the load that follows. `bytes` is a 9 x 7 picture of the format
// (empty to skip those checks), `other` a file of another format.
struct handlerLookup {
    const char* extension;
    const char* mime;
    wxBitmapType type;
    std::string bytes;
};

inline void expectHandlersFound(const std::vector<handlerLookup>& formats, const std::string& other)
{
    for (const handlerLookup& format : formats) {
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
        wxMemoryInputStream otherStream(other.data(), other.size());
        EXPECT_FALSE(handler->CanRead(otherStream));
    }
}

} // namespace handlerTests
