// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog shows a turned phone photo upright: a picture stored in each
// Exif orientation, in each format that carries one, fills the size fields
// and converts exactly as the upright picture does.
#include "conversionTestSupport.h"

#include <cstdlib>
#include <string>

namespace {

using namespace conversionIds;

class orientationDialogTest : public conversionTest {};

struct dialogResult {
    std::string sizes;
    std::string text;
};

TEST_F(orientationDialogTest, everyOrientationLoadsAndConvertsUpright)
{
    const std::string pictures = folder + "/oriented";
    const std::string command = "mkdir '" + pictures +
                                "' && python3 '" TESSARINE_TEST_SOURCE "/e2e/fixtures/orientedPictures.py' '" +
                                pictures + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    writeConfig("TextEditor=\n");
    openDialog();
    auto convertedFrom = [&](const std::string& path) {
        openImage(path);
        dialogResult result;
        for (int id : {scaleToPixelWidth, percentScaleWidth, scaleToPixelHeight, percentScaleHeight})
            result.sizes += text(id) + " ";
        // An odd grid, so that single stored rows and columns are picked.
        setSize("37", "23");
        clickWithoutDialogs(convertPlainText);
        result.text = readFileBytes(tempText());
        return result;
    };
    const dialogResult upright = convertedFrom(pictures + "/upright.png");
    ASSERT_FALSE(upright.text.empty());
    for (const char* format : {"jpg", "png", "webp", "tiff"})
        for (int turn = 1; turn <= 8; ++turn) {
            const std::string path = pictures + "/turn" + std::to_string(turn) + "." + format;
            SCOPED_TRACE(path);
            const dialogResult turned = convertedFrom(path);
            EXPECT_EQ(turned.sizes, upright.sizes);
            EXPECT_EQ(turned.text, upright.text);
        }
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

} // namespace
