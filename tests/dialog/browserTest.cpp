// SPDX-License-Identifier: GPL-3.0-or-later
// A page made by the HTML Convert button, opened in a real browser (headless
// Chromium, local files only): rows of asterisks as the grid has them, each in
// its cell's colour, on a black background.
#include "conversionTestSupport.h"

#include <wx/image.h>

#include <climits>
#include <cstdlib>

namespace {

using namespace conversionIds;

const char* const chromium = "/usr/bin/chromium";

// Runs headless Chromium on a local page with a fresh profile and no network
// activity of its own; `output` names what to produce ("--dump-dom" or
// "--screenshot=...").
bool runBrowser(const std::string& folder, const std::string& page, const std::string& output,
                const std::string& stdoutFile)
{
    static int profiles = 0;
    const std::string profile = folder + "/browser-profile-" + std::to_string(++profiles);
    const std::string command = std::string("timeout 60 ") + chromium +
                                " --headless --no-sandbox --disable-gpu --disable-background-networking"
                                " --no-first-run --disable-component-update --disable-sync"
                                " --disable-dev-shm-usage --hide-scrollbars --window-size=400,300"
                                " --user-data-dir='" +
                                profile + "' " + output + " 'file://" + page + "' > '" + stdoutFile + "' 2> '" +
                                folder + "/browser.log'";
    return std::system(command.c_str()) == 0;
}

// Where the pixels of one colour family lie in the screenshot.
struct colourArea {
    int count = 0;
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    void add(int x, int y)
    {
        ++count;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

class browserTest : public conversionTest {};

TEST_F(browserTest, pageShowsColouredRowsOnBlack)
{
    ASSERT_TRUE(fileExists(chromium)) << "the browser check needs Debian's chromium package";
    writeConfig("WebBrowser=\nTextEditor=\n");
    openDialog();
    const rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    loadPicture(pictureOf({{red, red, green, green}, {blue, blue, white, white}}));
    setSize("2", "2");
    clickWithoutDialogs(convertHTML);
    ASSERT_TRUE(fileExists(tempHtml()));

    // The document as the browser parsed it: two rows of four asterisks.
    const std::string domFile = folder + "/dom.html";
    ASSERT_TRUE(runBrowser(folder, tempHtml(), "--dump-dom", domFile)) << readFileBytes(folder + "/browser.log");
    const std::string dom = readFileBytes(domFile);
    const std::string::size_type bodyStart = dom.find("<body>");
    const std::string::size_type bodyEnd = dom.find("</body>");
    ASSERT_NE(bodyStart, std::string::npos) << dom;
    ASSERT_NE(bodyEnd, std::string::npos) << dom;
    const std::string body = dom.substr(bodyStart, bodyEnd - bodyStart);
    std::vector<long> starsPerRow;
    std::string::size_type from = 0;
    for (;;) {
        const std::string::size_type lineBreak = body.find("<br>", from);
        const std::string row =
            body.substr(from, lineBreak == std::string::npos ? std::string::npos : lineBreak - from);
        starsPerRow.push_back(std::count(row.begin(), row.end(), '*'));
        if (lineBreak == std::string::npos)
            break;
        from = lineBreak + 4;
    }
    EXPECT_EQ(starsPerRow, (std::vector<long>{4, 4, 0})) << body;

    // What it shows: red left of green in the first row, blue left of white
    // in the second, everything else black.
    const std::string shot = folder + "/shot.png";
    ASSERT_TRUE(runBrowser(folder, tempHtml(), "--screenshot='" + shot + "'", folder + "/browser.out"))
        << readFileBytes(folder + "/browser.log");
    wxImage screen;
    ASSERT_TRUE(screen.LoadFile(wxString::FromUTF8(shot), wxBITMAP_TYPE_PNG));
    colourArea reds, greens, blues, whites;
    long blackPixels = 0;
    for (int y = 0; y < screen.GetHeight(); ++y) {
        for (int x = 0; x < screen.GetWidth(); ++x) {
            const int r = screen.GetRed(x, y), g = screen.GetGreen(x, y), b = screen.GetBlue(x, y);
            if (r == 0 && g == 0 && b == 0)
                ++blackPixels;
            else if (r > 150 && g < 60 && b < 60)
                reds.add(x, y);
            else if (g > 150 && r < 60 && b < 60)
                greens.add(x, y);
            else if (b > 150 && r < 60 && g < 60)
                blues.add(x, y);
            else if (r > 150 && g > 150 && b > 150)
                whites.add(x, y);
        }
    }
    const long allPixels = long(screen.GetWidth()) * screen.GetHeight();
    EXPECT_GT(blackPixels, allPixels * 95 / 100) << "the background is not black";
    EXPECT_EQ(screen.GetRed(screen.GetWidth() - 1, screen.GetHeight() - 1), 0);
    for (const colourArea* area : {&reds, &greens, &blues, &whites})
        ASSERT_GT(area->count, 0) << "a colour is missing from the page";
    EXPECT_LT(reds.right, greens.left);
    EXPECT_LT(blues.right, whites.left);
    EXPECT_LT(reds.bottom, blues.top);
    EXPECT_LT(greens.bottom, whites.top);
}

} // namespace
