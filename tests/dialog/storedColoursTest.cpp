// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog shows every picture as the converter does: a GIF on its logical
// screen with its clear pixels' stored colours, a TIFF's colours before its
// alpha multiplied them, block means of stored colours whatever their alpha
// and an SVG at its own size; the dialog's page equals the converter's byte
// for byte.
#include "conversionTestSupport.h"

#include <cstdlib>
#include <string>

namespace storedColours {

using namespace conversionIds;

// The page's colours: a line as "r,g,b r,g,b", lines joined by " / ".
std::string coloursOf(const std::string& page)
{
    std::string all, line;
    const std::string cellStart = "RGB(", lineEnd = "<br />";
    for (std::size_t at = 0; at < page.size();) {
        const std::size_t cell = page.find(cellStart, at), end = page.find(lineEnd, at);
        if (end != std::string::npos && (cell == std::string::npos || end < cell)) {
            if (!line.empty())
                all += (all.empty() ? "" : " / ") + line;
            line.clear();
            at = end + lineEnd.size();
            continue;
        }
        if (cell == std::string::npos)
            break;
        const std::size_t colourStart = cell + cellStart.size();
        const std::size_t close = page.find(')', colourStart);
        if (close == std::string::npos)
            break;
        line += (line.empty() ? "" : " ") + page.substr(colourStart, close - colourStart);
        at = close + 1;
    }
    if (!line.empty())
        all += (all.empty() ? "" : " / ") + line;
    return all;
}

class storedColoursTest : public conversionTest {
protected:
    void SetUp() override
    {
        conversionTest::SetUp();
        const std::string command =
            "bash '" TESSARINE_TEST_SOURCE "/e2e/fixtures/storedColourPictures.sh' '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        writeConfig("WebBrowser=\nTextEditor=\n");
        openDialog();
    }

    std::string convertersPage(const std::string& picture, const std::string& width, const std::string& height)
    {
        const std::string output = folder + "/tool.html";
        const std::string command = std::string("'") + TESSARINE_CONVERT_PATH + "' --format=html --width=" + width +
                                    " --height=" + height + " --output='" + output + "' '" + picture + "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return readFileBytes(output);
    }
};

TEST_F(storedColoursTest, pagesGiveTheStoredColoursAsTheConverterDoes)
{
    const std::string red = "255,0,0 255,0,0 255,0,0 255,0,0";
    const struct {
        const char* picture;
        const char* width;
        const char* height;
        std::string colours;
    } cases[] = {
        // The first frame of an optimised animation, whole.
        {"optimised.gif", "2", "2", red + " / " + red},
        {"clear.gif", "2", "2", "10,200,30 200,100,50 255,0,255 255,0,255 / 200,100,50 200,100,50 255,0,255 255,0,255"},
        {"clear.gif", "1", "1", "152,125,45 255,0,255"},
        {"clear.png", "1", "1", "152,125,45 255,0,255"},
        {"half.tif", "1", "1", "200,100,50 200,100,50"},
        {"premultiplied.tif", "1", "1", "199,100,50 199,100,50"},
    };
    for (const auto& c : cases) {
        const std::string picture = folder + "/" + c.picture;
        SCOPED_TRACE(std::string(c.picture) + " at " + c.width + " x " + c.height);
        openImage(picture);
        setSize(c.width, c.height);
        clickWithoutDialogs(convertHTML);
        const std::string page = readFileBytes(tempHtml());
        EXPECT_EQ(coloursOf(page), c.colours);
        EXPECT_TRUE(page == convertersPage(picture, c.width, c.height)) << "the converter's page differs";
    }
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

// The size fields follow the logical screen and the drawn SVG, not the one
// image inside or the SVG's rounded size stretched.
TEST_F(storedColoursTest, sizesAreTheScreensAndTheDrawnSvgs)
{
    openImage(folder + "/screen.gif");
    EXPECT_EQ(text(scaleToPixelHeight), "42.000000");
    EXPECT_EQ(dialog->picture().GetWidth(), 20);
    EXPECT_EQ(dialog->picture().GetHeight(), 14);

    openImage(folder + "/millimetres.svg");
    ASSERT_EQ(dialog->picture().GetWidth(), 38);
    ASSERT_EQ(dialog->picture().GetHeight(), 29);
    // Inside, the colour and opaque; the last column and row only partly
    // covered.
    const wxImage& drawn = dialog->picture();
    ASSERT_TRUE(drawn.HasAlpha());
    EXPECT_EQ(drawn.GetAlpha(0, 0), 255);
    EXPECT_EQ(drawn.GetAlpha(36, 27), 255);
    for (const wxPoint edge : {wxPoint(37, 0), wxPoint(0, 28), wxPoint(37, 28)}) {
        SCOPED_TRACE(std::to_string(edge.x) + ", " + std::to_string(edge.y));
        EXPECT_GT(drawn.GetAlpha(edge.x, edge.y), 0);
        EXPECT_LT(drawn.GetAlpha(edge.x, edge.y), 255);
    }
    setSize("19", "29");
    clickWithoutDialogs(convertHTML);
    EXPECT_TRUE(readFileBytes(tempHtml()) == convertersPage(folder + "/millimetres.svg", "19", "29"));
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

} // namespace storedColours
