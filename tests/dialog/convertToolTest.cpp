// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line converter must give byte for byte what the dialog gives for
// the same picture, size, cutoffs and ramps.
#include "dialogFixture.h"

#include <wx/filename.h>
#include <wx/image.h>

#include <cstdlib>

namespace {

// A picture with hard edges and a smooth ramp, so that both the nearest-pixel
// and the block-average scaling paths and every ramp position take part.
wxImage testPicture(int width, int height)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int band = (x * 4) / width;
            const unsigned char v = (unsigned char)((x * 255) / std::max(1, width - 1));
            const unsigned char w = (unsigned char)((y * 255) / std::max(1, height - 1));
            switch (band) {
            case 0:
                image.SetRGB(x, y, v, v, v);
                break;
            case 1:
                image.SetRGB(x, y, 255, w, 0);
                break;
            case 2:
                image.SetRGB(x, y, 0, v, w);
                break;
            default:
                image.SetRGB(x, y, w, 0, v);
            }
        }
    return image;
}

struct toolCase {
    const char* name;
    int pictureWidth, pictureHeight;
    const char* width;  // typed into the dialog's width field; empty: as loaded
    const char* height; // typed into the dialog's height field; empty: as loaded
    bool html;
    // The converter's grid comes from the grid decoder for a PNG or JPEG and
    // from the full decoder for the other formats.
    const char* file;
};

void PrintTo(const toolCase& c, std::ostream* out) { *out << c.name; }

class convertToolTest : public dialogTest, public testing::WithParamInterface<toolCase> {};

TEST_P(convertToolTest, givesTheDialogsBytes)
{
    const toolCase& c = GetParam();
    writeConfig("LightGradient=.:-=+\nDarkGradient=@%#*\nTextEditor= \nWebBrowser= \n");
    openDialog();
    const std::string picture = folder + "/" + c.file;
    const wxString extension = wxFileName(c.file).GetExt();
    ASSERT_TRUE(
        testPicture(c.pictureWidth, c.pictureHeight)
            .SaveFile(wxString::FromUTF8(picture), wxImage::FindHandler(extension, wxBITMAP_TYPE_ANY)->GetType()));
    openImage(picture);
    if (*c.width)
        field(1056)->SetValue(c.width);
    if (*c.height)
        field(1058)->SetValue(c.height);
    click(c.html ? 1061 : 1062);
    const std::string fromDialog = readFileBytes(folder + (c.html ? "/tempfile.html" : "/tempfile.txt"));
    ASSERT_FALSE(fromDialog.empty());

    std::string command = std::string("'") + TESSARINE_CONVERT_PATH + "' --format=" + (c.html ? "html" : "text");
    if (*c.width)
        command += std::string(" --width=") + c.width;
    if (*c.height)
        command += std::string(" --height=") + c.height;
    command += " --output='" + folder + "/tool.out' '" + picture + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string fromTool = readFileBytes(folder + "/tool.out");
    EXPECT_EQ(fromTool.size(), fromDialog.size());
    EXPECT_TRUE(fromTool == fromDialog) << "the command-line output differs from the dialog's";
}

INSTANTIATE_TEST_SUITE_P(fixtures, convertToolTest,
                         testing::Values(toolCase{"defaultSizeText", 640, 480, "", "", false, "picture.png"},
                                         toolCase{"oddSizeText", 7, 10, "", "", false, "picture.png"},
                                         toolCase{"blockAverageText", 400, 300, "100", "150", false, "picture.png"},
                                         toolCase{"upscaledText", 5, 3, "9", "11", false, "picture.png"},
                                         toolCase{"defaultSizeHtml", 800, 600, "", "", true, "picture.png"},
                                         toolCase{"upscaledHtml", 3, 2, "4", "5", true, "picture.png"},
                                         toolCase{"jpegText", 640, 480, "", "", false, "picture.jpg"},
                                         toolCase{"bmpBlockAverageText", 400, 300, "100", "150", false, "picture.bmp"},
                                         toolCase{"bmpOddSizeHtml", 7, 10, "", "", true, "picture.bmp"}),
                         [](const testing::TestParamInfo<toolCase>& fixture) { return fixture.param.name; });

} // namespace
