// SPDX-License-Identifier: GPL-3.0-or-later
// A picture stored turned or mirrored, with the Exif orientation that says
// so, loads as the upright picture: every orientation in each format that
// carries one, whole and as a grid, through the full decoder and through the
// loader that asks the grid decoder first.

#include "testProcessGuard.h"
#include "decoders/full/pictureDecoding.h"
#include "loader/pictureLoader.h"
#include "platform/descriptorIo.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

class orientationTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string namePattern = scratchPattern("orientationTest");
        char* name = namePattern.data();
        folder = mkdtemp(name);
        const std::string command =
            "python3 '" TESSARINE_TEST_SOURCE "/e2e/fixtures/orientedPictures.py' '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + folder + "'").c_str()); }

    static std::string folder;
};

std::string orientationTest::folder;

std::vector<unsigned char> rgbOf(const wxImage& image)
{
    return std::vector<unsigned char>(image.GetData(),
                                      image.GetData() + std::size_t(image.GetWidth()) * image.GetHeight() * 3);
}

// The full decoder reads an open file, as the loader passes it.
decodeOutcome decodeFile(const std::string& path, std::uint64_t maxPixels, const gridRequest& wanted = gridRequest())
{
    const ownedDescriptor picture(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return decodePictureDescriptor(picture.get(), maxPixels, wanted);
}

const char* const orientedFormats[] = {"jpg", "png", "webp", "tiff"};

TEST_F(orientationTest, everyOrientationDecodesUpright)
{
    const decodeOutcome upright = decodeFile(folder + "/upright.png", defaultMaxPixels);
    ASSERT_EQ(upright.answer.outcome, decoderProtocol::status::decoded);
    for (const char* format : orientedFormats)
        for (int turn = 1; turn <= 8; ++turn) {
            const std::string path = folder + "/turn" + std::to_string(turn) + "." + format;
            SCOPED_TRACE(path);
            const decodeOutcome decoded = decodeFile(path, defaultMaxPixels);
            ASSERT_EQ(decoded.answer.outcome, decoderProtocol::status::decoded) << decoded.reason;
            EXPECT_EQ(decoded.answer.width, 64u);
            EXPECT_EQ(decoded.answer.height, 48u);
            ASSERT_EQ(decoded.picture.GetWidth(), 64);
            ASSERT_EQ(decoded.picture.GetHeight(), 48);
            EXPECT_TRUE(rgbOf(decoded.picture) == rgbOf(upright.picture));
        }
}

// A grid, odd so that nearest-pixel scaling picks single rows and columns,
// and one that averages blocks; the loader's grid decoder must turn it too
// or leave it to the full decoder.
TEST_F(orientationTest, everyOrientationGivesTheUprightGrid)
{
    pictureLoader loader;
    for (const gridRequest& wanted : {gridRequest{37, 23}, gridRequest{32, 12}, gridRequest{20, 0}}) {
        const loadResult upright = loader.load(wxString::FromUTF8(folder + "/upright.png"), wanted);
        ASSERT_EQ(upright.status, loadStatus::loaded);
        ASSERT_TRUE(upright.scaledToGrid);
        for (const char* format : orientedFormats)
            for (int turn = 1; turn <= 8; ++turn) {
                const std::string path = folder + "/turn" + std::to_string(turn) + "." + format;
                SCOPED_TRACE(path + " at " + std::to_string(wanted.columns) + " x " + std::to_string(wanted.rows));
                const decodeOutcome full = decodeFile(path, defaultMaxPixels, wanted);
                ASSERT_EQ(full.answer.outcome, decoderProtocol::status::decoded) << full.reason;
                ASSERT_TRUE(full.answer.scaledToGrid);
                EXPECT_TRUE(rgbOf(full.picture) == rgbOf(upright.picture));
                const loadResult loaded = loader.load(wxString::FromUTF8(path), wanted);
                ASSERT_EQ(loaded.status, loadStatus::loaded) << loaded.reason;
                EXPECT_EQ(loaded.width, 64u);
                EXPECT_EQ(loaded.height, 48u);
                ASSERT_TRUE(loaded.scaledToGrid);
                EXPECT_TRUE(rgbOf(loaded.picture) == rgbOf(upright.picture));
            }
    }
}

// The limit is checked on the header before decoding, and the refusal names
// the upright size.
TEST_F(orientationTest, aTooLargeTurnedPictureIsRefusedWithItsUprightSize)
{
    const decodeOutcome refused = decodeFile(folder + "/turn6.jpg", 64 * 48 - 1);
    EXPECT_EQ(refused.answer.outcome, decoderProtocol::status::tooLarge);
    EXPECT_EQ(refused.answer.width, 64u);
    EXPECT_EQ(refused.answer.height, 48u);
}

} // namespace
