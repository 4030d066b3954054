// SPDX-License-Identifier: GPL-3.0-or-later
// Open Image through the real button and file dialog: every writable format,
// the thumbnail, the reset of cutoffs, slider and size fields, the comma
// locale, Cancel, and files that are no picture.
#include "openImageFixture.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A picture whose left half is `left` and right half `right`.
wxImage halves(int width, int height, const wxColour& left, const wxColour& right)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const wxColour& c = x < width / 2 ? left : right;
            image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
        }
    return image;
}

void putLittleEndian(std::string& out, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
}

// An icon or cursor file holding `image` as one 24-bit picture, written by
// hand: the toolkit's ICO writer reduces the colours.
std::string iconFile(const wxImage& image, bool cursor)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    const int colourRow = (width * 3 + 3) / 4 * 4, maskRow = ((width + 31) / 32) * 4;
    const unsigned dibSize = 40 + unsigned(colourRow + maskRow) * unsigned(height);
    std::string out;
    putLittleEndian(out, 0, 2);
    putLittleEndian(out, cursor ? 2 : 1, 2);
    putLittleEndian(out, 1, 2);
    out += char(width);
    out += char(height);
    out += char(0);
    out += char(0);
    putLittleEndian(out, cursor ? 0 : 1, 2);  // planes, or the hot spot's x
    putLittleEndian(out, cursor ? 0 : 24, 2); // bits, or the hot spot's y
    putLittleEndian(out, dibSize, 4);
    putLittleEndian(out, 22, 4);
    // The bitmap header counts the colour and the mask rows in its height.
    for (unsigned field : {40u, unsigned(width), unsigned(2 * height)})
        putLittleEndian(out, field, 4);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, 24, 2);
    for (int i = 0; i < 6; ++i)
        putLittleEndian(out, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            out += char(image.GetBlue(x, y));
            out += char(image.GetGreen(x, y));
            out += char(image.GetRed(x, y));
        }
        out.append(std::size_t(colourRow - width * 3), '\0');
    }
    out.append(std::size_t(maskRow) * std::size_t(height), '\0'); // every pixel opaque
    return out;
}

// A grey the median filter would invert: the preview rule at the start
// cutoffs changes exactly the pixels whose intensity is 100.
wxColour medianGrey()
{
    for (int g = 0; g < 256; ++g)
        if (thresholdIntensity(g, g, g) == 100)
            return wxColour(g, g, g);
    return wxColour();
}

std::string describe(const wxColour& c)
{
    return "(" + std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue()) + ")";
}

wxColour colourAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

bool near(const wxColour& a, const wxColour& b, int tolerance)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

// Switches the whole process locale for one scope.
class localeScope {
public:
    explicit localeScope(const char* name) : previous(std::setlocale(LC_ALL, nullptr))
    {
        active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~localeScope() { std::setlocale(LC_ALL, previous.c_str()); }
    bool active = false;

private:
    std::string previous;
};

} // namespace

TEST_F(openImageTest, everyWritableFormatLoadsThroughTheButton)
{
    struct formatCase {
        const char* name;
        wxBitmapType type;
        int tolerance; // lossy or reduced-colour formats
    };
    const formatCase formats[] = {
        {"picture.bmp", wxBITMAP_TYPE_BMP, 0},  {"picture.png", wxBITMAP_TYPE_PNG, 0},
        {"picture.jpg", wxBITMAP_TYPE_JPEG, 8}, {"picture.gif", wxBITMAP_TYPE_GIF, 8},
        {"picture.ppm", wxBITMAP_TYPE_PNM, 0},  {"picture.pcx", wxBITMAP_TYPE_PCX, 0},
        {"picture.tif", wxBITMAP_TYPE_TIFF, 0}, {"picture.ico", wxBITMAP_TYPE_ICO, 0},
        {"picture.cur", wxBITMAP_TYPE_CUR, 0},  {"picture.xpm", wxBITMAP_TYPE_XPM, 0},
    };
    const wxColour red(200, 30, 30), blue(30, 30, 200);
    const wxImage source = halves(40, 30, red, blue);
    openDialog();
    for (const formatCase& f : formats) {
        SCOPED_TRACE(f.name);
        log->messages.clear();
        // The GIF writer takes only paletted pictures.
        std::string path = folder + "/" + f.name;
        if (f.type == wxBITMAP_TYPE_GIF) {
            // The quantizer's default of 236 colours leaves room for the 20
            // it adds; asking for 256 overruns its palette.
            wxImage paletted;
            ASSERT_TRUE(wxQuantize::Quantize(source, paletted));
            writePicture(paletted, f.name, f.type);
        } else if (f.type == wxBITMAP_TYPE_ICO || f.type == wxBITMAP_TYPE_CUR) {
            writeFileBytes(path, iconFile(source, f.type == wxBITMAP_TYPE_CUR));
        } else {
            writePicture(source, f.name, f.type);
        }
        setCutoff(upperText, 180);

        openImage(path);
        ASSERT_TRUE(dialog->picture().IsOk());
        EXPECT_EQ(dialog->picture().GetSize(), wxSize(40, 30));
        const wxImage thumb = thumbnail();
        ASSERT_EQ(thumb.GetSize(), wxSize(114, 114));
        EXPECT_TRUE(near(colourAt(thumb, 10, 57), red, f.tolerance)) << describe(colourAt(thumb, 10, 57));
        EXPECT_TRUE(near(colourAt(thumb, 103, 57), blue, f.tolerance)) << describe(colourAt(thumb, 103, 57));
        EXPECT_EQ(dialog->cutoffs().upper, 256);
        EXPECT_EQ(slider()->GetValue(), 256);
        EXPECT_EQ(text(1056), "60");
        EXPECT_EQ(text(1058), "45.000000");
        EXPECT_TRUE(log->messages.empty()) << log->all();
    }
}

// Formats the toolkit cannot write: an HEIC that heif-enc encodes losslessly
// from the PNG, and an SVG drawing the same halves; and a cut HEIC and an
// SVG too large to draw, each refused with its message.
TEST_F(openImageTest, heicAndSvgLoadThroughTheButton)
{
    openDialog();
    const wxColour red(200, 30, 30), blue(30, 30, 200);
    const std::string png = writePicture(halves(40, 30, red, blue), "halves.png", wxBITMAP_TYPE_PNG);
    const std::string heic = folder + "/halves.heic";
    ASSERT_EQ(std::system(("heif-enc -L -p chroma=444 -o '" + heic + "' '" + png + "' >/dev/null").c_str()), 0);
    const std::string svg = folder + "/halves.svg";
    writeFileBytes(svg, "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
                        "<rect width='20' height='30' fill='rgb(200,30,30)'/>"
                        "<rect x='20' width='20' height='30' fill='rgb(30,30,200)'/></svg>");
    // heif-enc keeps the colours to within one step (it converts them to YCbCr).
    const std::pair<std::string, int> pictures[] = {{heic, 1}, {svg, 0}};
    for (const auto& [path, tolerance] : pictures) {
        SCOPED_TRACE(path);
        log->messages.clear();
        openImage(path);
        ASSERT_TRUE(dialog->picture().IsOk());
        EXPECT_EQ(dialog->picture().GetSize(), wxSize(40, 30));
        const wxImage thumb = thumbnail();
        EXPECT_TRUE(near(colourAt(thumb, 10, 57), red, tolerance)) << describe(colourAt(thumb, 10, 57));
        EXPECT_TRUE(near(colourAt(thumb, 103, 57), blue, tolerance)) << describe(colourAt(thumb, 103, 57));
        EXPECT_TRUE(log->messages.empty()) << log->all();
    }

    const std::string whole = readFileBytes(heic);
    writeFileBytes(folder + "/cut.heic", whole.substr(0, whole.size() - 20));
    writeFileBytes(folder + "/huge.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='1e15' height='1'/>");
    const struct {
        const char* name;
        const char* message;
    } refused[] = {{"cut.heic", "cannot be read as a picture: the HEIC"},
                   {"huge.svg", "is damaged: its size of 1e+15 x 1 pixels cannot be drawn"}};
    const std::string before = state();
    for (const auto& file : refused) {
        SCOPED_TRACE(file.name);
        log->messages.clear();
        openImage(folder + "/" + file.name);
        EXPECT_EQ(state(), before);
        ASSERT_EQ(log->messages.size(), 1u) << log->all();
        EXPECT_NE(log->all().find(file.message), std::string::npos) << log->all();
    }
}

TEST_F(openImageTest, thumbnailIsThePlainPictureStretchedToTheSquare)
{
    const wxColour grey = medianGrey();
    ASSERT_TRUE(grey.IsOk()) << "no grey of intensity 100";
    const wxColour green(10, 200, 60);
    openDialog();
    EXPECT_EQ(thumbnail().GetSize(), wxSize(100, 108)) << "the placeholder";

    loadPicture(halves(300, 100, grey, green));
    ASSERT_TRUE(dialog->picture().IsOk());
    EXPECT_EQ(dialog->picture().GetSize(), wxSize(300, 100));

    // Checked right after the load and again after the idle pass, which
    // finds the slider on its cutoff and leaves the preview unfiltered.
    for (const char* when : {"after the load", "after an idle pass"}) {
        SCOPED_TRACE(when);
        const wxImage thumb = thumbnail();
        ASSERT_EQ(thumb.GetSize(), wxSize(114, 114));
        int wrong = 0;
        for (int y = 0; y < 114; ++y) {
            for (int x = 0; x < 114; ++x) {
                if (x >= 56 && x <= 57)
                    continue; // where the halves meet
                const wxColour expected = x < 56 ? grey : green;
                if (colourAt(thumb, x, y) != expected && wrong++ < 5)
                    ADD_FAILURE() << "thumbnail pixel " << x << "," << y << " is " << describe(colourAt(thumb, x, y))
                                  << ", not " << describe(expected);
            }
        }
        EXPECT_EQ(wrong, 0);
        idle();
    }
    EXPECT_EQ(dialog->cutoffs().median, 100);
    EXPECT_EQ(slider()->GetValue(), 100);
}

TEST_F(openImageTest, sizeFieldsAfterALoad)
{
    struct sizeCase {
        int width, height;
        const char* widthPercent;
        const char* heightCount;
        const char* heightPercent;
    };
    // The height factor 60 / width is single precision: 800 x 600 gives
    // 45.000002, not 45.000000. The percent fields come from the size
    // handlers that the two writes set off.
    const sizeCase cases[] = {
        {640, 480, "9.375000", "45.000000", "9.375000"},   {800, 600, "7.500000", "45.000002", "7.500000"},
        {100, 100, "60.000000", "60.000002", "60.000000"}, {7, 10, "857.142857", "85.714283", "850.000000"},
        {1, 1, "6000.000000", "60.000000", "6000.000000"}, {1, 4000, "6000.000000", "240000.000000", "6000.000000"},
        {4000, 1, "1.500000", "0.015000", "0.000000"},
    };
    for (const sizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        openDialog();
        loadPicture(pattern(c.width, c.height));
        ASSERT_TRUE(dialog->picture().IsOk());
        EXPECT_EQ(dialog->picture().GetSize(), wxSize(c.width, c.height));
        EXPECT_EQ(thumbnail().GetSize(), wxSize(114, 114));
        EXPECT_EQ(text(1056), "60");
        EXPECT_EQ(text(1057), c.widthPercent);
        EXPECT_EQ(text(1058), c.heightCount);
        EXPECT_EQ(text(1059), c.heightPercent);
        EXPECT_EQ(dialog->sizeGuard(), 0);
        EXPECT_TRUE(log->messages.empty()) << log->all();
        closeDialog();
    }
}

// GTK sets the process locale from the environment; the fields keep the point.
TEST_F(openImageTest, sizeFieldsKeepThePointUnderACommaLocale)
{
    localeScope german("de_DE.UTF-8");
    ASSERT_TRUE(german.active) << "the locale de_DE.UTF-8 is missing: generate it (locale-gen de_DE.UTF-8)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    openDialog();
    loadPicture(pattern(640, 480));
    EXPECT_EQ(text(1056), "60");
    EXPECT_EQ(text(1057), "9.375000");
    EXPECT_EQ(text(1058), "45.000000");
    EXPECT_EQ(text(1059), "9.375000");

    loadPicture(pattern(7, 10), "small.png");
    EXPECT_EQ(text(1057), "857.142857");
    EXPECT_EQ(text(1058), "85.714283");
    EXPECT_EQ(text(1059), "850.000000");
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(openImageTest, loadResetsTheCutoffsAndPutsTheSliderOnTheNamedOne)
{
    struct filterCase {
        const char* entry;
        int slider;
    };
    const filterCase cases[] = {{lowerText, 0}, {medianText, 100}, {upperText, 256}};
    for (const filterCase& c : cases) {
        SCOPED_TRACE(c.entry);
        openDialog();
        loadPicture(pattern(64, 48));
        changeEverything();
        chooseFilter(c.entry);
        slider()->SetValue(37); // on no cutoff

        loadPicture(pattern(80, 60), "second.png");
        EXPECT_EQ(dialog->cutoffs().lower, 0);
        EXPECT_EQ(dialog->cutoffs().median, 100);
        EXPECT_EQ(dialog->cutoffs().upper, 256);
        EXPECT_EQ(slider()->GetValue(), c.slider);
        EXPECT_EQ(text(1056), "60");
        EXPECT_EQ(text(1058), "45.000000");

        // The next idle pass finds the slider on its cutoff: nothing moves.
        idle();
        EXPECT_EQ(dialog->cutoffs().lower, 0);
        EXPECT_EQ(dialog->cutoffs().median, 100);
        EXPECT_EQ(dialog->cutoffs().upper, 256);
        EXPECT_EQ(slider()->GetValue(), c.slider);
        EXPECT_EQ(text(1044), std::to_string(c.slider));
        closeDialog();
    }
}

TEST_F(openImageTest, cancelOnFirstUseChangesNothing)
{
    // The dialog even holds a real picture's path: Cancel must not read it.
    // (The dialog registers the image handlers that write the fixture.)
    openDialog();
    const std::string path = writePicture(pattern(64, 48), "picture.png", wxBITMAP_TYPE_PNG);
    const std::string before = state();
    cancelOpenImage(path);
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(dialog->picture().IsOk());
    EXPECT_EQ(thumbnail().GetSize(), wxSize(100, 108)) << "the placeholder";
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(openImageTest, cancelAfterALoadKeepsWhatTheUserSet)
{
    openDialog();
    loadPicture(pattern(64, 48));
    changeEverything();
    // The file changes on disk: reading it again would show.
    writePicture(halves(90, 70, *wxRED, *wxBLUE), "picture.png", wxBITMAP_TYPE_PNG);
    const std::string before = state();

    cancelOpenImage(folder + "/picture.png");
    EXPECT_EQ(state(), before);
    idle();
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(openImageTest, aFileThatIsNoPictureKeepsEverythingAndIsReported)
{
    openDialog();
    const std::string png = [&] {
        writePicture(pattern(200, 200), "whole.png", wxBITMAP_TYPE_PNG);
        return readFileBytes(folder + "/whole.png");
    }();
    const std::string jpeg = [&] {
        writePicture(pattern(200, 200), "whole.jpg", wxBITMAP_TYPE_JPEG);
        return readFileBytes(folder + "/whole.jpg");
    }();
    ASSERT_GT(png.size(), 1000u);
    ASSERT_GT(jpeg.size(), 1000u);
    ASSERT_EQ(mkdir((folder + "/a folder.png").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((folder + "/pipe.png").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", (folder + "/endless.png").c_str()), 0);
    std::string bomb = png;
    for (std::size_t at : {16u, 20u}) // 26000 x 26000 in the header
        bomb.replace(at, 4, std::string("\0\0\x65\x90", 4));

    struct badFile {
        const char* name;
        std::string bytes;
        bool create;
    };
    const badFile cases[] = {
        {"missing.png", "", false},
        {"half.png", png.substr(0, png.size() / 2), true},
        {"header only.png", png.substr(0, 33), true},
        {"no end.png", png.substr(0, png.size() - 4), true},
        {"header cut.jpg", jpeg.substr(0, 100), true},
        {"empty.png", "", true},
        {"notes.txt", "This is not a picture.\n", true},
        {"a folder.png", "", false},
        {"ramps.grd", "#GRADIENT_FILE\n*+~-. \n#RP&$\n", true},
        {"maxval 0.ppm", std::string("P6\n1 1\n0\n\0\0\0", 12), true},
        {"bomb.png", bomb, true},
        {"pipe.png", "", false},
        {"endless.png", "", false},
    };
    loadPicture(pattern(64, 48));
    changeEverything();
    for (const badFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        const std::string path = folder + "/" + bad.name;
        if (bad.create)
            writeFileBytes(path, bad.bytes);
        log->messages.clear();
        const std::string before = state();

        openImage(path);
        EXPECT_EQ(state(), before);
        ASSERT_EQ(log->messages.size(), 1u) << "one readable message per failed load: " << log->all();
        EXPECT_NE(log->all().find(bad.name), std::string::npos) << log->all();
        idle();
        EXPECT_EQ(state(), before);
    }
    // The dialog lives on: its ramps still reach config.ini at exit.
    control<wxTextCtrl>(1041)->SetValue("after light");
    closeDialog();
    EXPECT_NE(readFileBytes(folder + "/config.ini").find("LightGradient=after light"), std::string::npos);
}

// libjpeg makes up the missing rest of a JPEG cut in its image data and only
// warns; such a file is refused as damaged, and nothing changes.
TEST_F(openImageTest, aJpegCutInItsImageDataIsRefused)
{
    openDialog();
    writePicture(pattern(200, 200), "whole.jpg", wxBITMAP_TYPE_JPEG);
    const std::string jpeg = readFileBytes(folder + "/whole.jpg");
    writeFileBytes(folder + "/cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    loadPicture(pattern(64, 48));
    changeEverything();
    const std::string before = state();
    log->messages.clear();

    openImage(folder + "/cut.jpg");
    EXPECT_EQ(state(), before);
    ASSERT_EQ(log->messages.size(), 1u) << log->all();
    EXPECT_NE(log->all().find("cut.jpg"), std::string::npos) << log->all();
}

// A name in another encoding than the locale's (Latin-1 here) opens exactly
// that file, not its UTF-8 twin.
TEST_F(openImageTest, aNameThatIsNotUtf8OpensExactlyThatFile)
{
    openDialog();
    writePicture(halves(30, 20, *wxRED, *wxBLUE), "caf\xc3\xa9.png", wxBITMAP_TYPE_PNG);
    const std::string latin1 = folder + "/caf\xe9.png";
    ASSERT_EQ(rename(writePicture(pattern(12, 10), "twin.png", wxBITMAP_TYPE_PNG).c_str(), latin1.c_str()), 0);
    openImage(latin1);
    ASSERT_TRUE(dialog->picture().IsOk()) << log->all();
    EXPECT_EQ(dialog->picture().GetSize(), wxSize(12, 10));
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(openImageTest, pathsWithSpacesAndNonAsciiCharactersLoad)
{
    const std::string sub = folder + "/a folder with spaces \xc3\xa4\xc3\xb6";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    openDialog();
    const std::string path = writePicture(halves(30, 20, *wxRED, *wxBLUE),
                                          "a folder with spaces \xc3\xa4\xc3\xb6/\xc3\xbcn\xc3\xaf c\xc3\xb6"
                                          "d\xc3\xa9 \xe2\x82\xac.png",
                                          wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(fileExists(path));
    openImage(path);
    ASSERT_TRUE(dialog->picture().IsOk());
    EXPECT_EQ(dialog->picture().GetSize(), wxSize(30, 20));
    EXPECT_EQ(text(1058), "40.000000");
    EXPECT_TRUE(log->messages.empty()) << log->all();
}
