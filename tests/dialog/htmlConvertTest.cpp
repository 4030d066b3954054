// SPDX-License-Identifier: GPL-3.0-or-later
// The HTML Convert button driven for real: the page's bytes, the cutoffs it
// uses and leaves alone, where the page goes and which browser opens it.
#include "conversionTestSupport.h"

#include <sys/stat.h>

// Named, not anonymous: the dialog tests are compiled in batches, and the
// colours here must not meet the other files' colours of the same names.
namespace htmlConvert {

using namespace conversionIds;

// Each colour appears in the cutoff cases, where its intensity decides whether the page shows it
// as it is, as black or as white.
const rgb black{0, 0, 0};
const rgb red{255, 0, 0};
const rgb green{0, 255, 0};
const rgb blue{0, 0, 255};
const rgb grey100{100, 100, 100};

const std::string header =
    "<html>\t<head><style>body{background-color: black; font-family: monospace;}</style></head><body><b>";
const std::string footer = "</body></html>";

// One character of the page: a single asterisk in a font tag coloured by the rgb numbers. With all
// zeros it is 40 bytes long, and each 255 in place of a 0 adds two more.
std::string cell(int r, int g, int b)
{
    return "<font style='color: RGB(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) +
           ")'>*</font>";
}

class htmlConvertTest : public conversionTest {
protected:
    // Empty browser and editor commands in the config, so that the conversions in these tests have
    // no viewer command to start.
    void openQuietDialog(const std::string& moreConfig = "")
    {
        writeConfig("WebBrowser=\nTextEditor=\n" + moreConfig);
        openDialog();
    }
};

TEST_F(htmlConvertTest, pageBytes)
{
    openQuietDialog();
    // The sizes in the table below rest on this: 98 bytes of header plus 14 bytes of footer.
    ASSERT_EQ(header.size(), 98u);
    const struct {
        const char* what;
        bool redPixelLoaded;
        const char* width;
        const char* height;
        std::string expected;
        std::size_t size;
    } cases[] = {
        {"no picture", false, "1", "1", header + cell(0, 0, 0) + cell(0, 0, 0) + "<br />" + footer, 198},
        // One pixel stretched over both cells of the row.
        {"one red pixel", true, "1", "1", header + cell(255, 0, 0) + cell(255, 0, 0) + "<br />" + footer, 202},
        {"empty rows", true, "0", "2", header + "<br /><br />" + footer, 124},
        {"no rows", true, "1", "0", header + footer, 112},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The red pixel is loaded once and stays for the later cases, which only change the size.
        if (c.redPixelLoaded && !dialog->picture().IsOk())
            loadPicture(pictureOf({{red}}));
        // Width 0 with height 2 leaves each row with only its line break, which gives 98 + 12 + 14
        // = 124. Height 0 leaves the header and footer alone, 112 bytes.
        setSize(c.width, c.height);
        clickWithoutDialogs(convertHTML);
        EXPECT_EQ(readFileBytes(tempHtml()), c.expected);
        // This checks that the table's sizes agree with the expected strings, so a wrong size
        // shows up as a broken table, not as a broken page.
        EXPECT_EQ(c.expected.size(), c.size);
    }
    // A conversion that works writes nothing to the log.
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(htmlConvertTest, cutoffsFromTheSliderTestInclusivelyAndStayUnchanged)
{
    openQuietDialog();
    const struct {
        int lower;
        int upper;
        std::string cells;
    } cases[] = {
        // red measures 73, blue 153, grey 100 and green 28 for these tests.
        {80, 150, cell(0, 0, 0) + cell(255, 255, 255) + cell(100, 100, 100) + cell(0, 0, 0)},
        {73, 256, cell(0, 0, 0) + cell(0, 0, 255) + cell(100, 100, 100) + cell(0, 0, 0)},
        {0, 153, cell(255, 0, 0) + cell(255, 255, 255) + cell(100, 100, 100) + cell(0, 255, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "lower " << c.lower << " upper " << c.upper);
        loadPicture(pictureOf({{red, blue, grey100, green}}));
        setCutoff("Upper Intensity Cutoff", c.upper);
        setCutoff("Lower Intensity Cutoff", c.lower);
        // A snapshot before the click, so the checks afterwards show that converting reads the
        // cutoffs but never moves them.
        const cutoffSet before = dialog->cutoffs();
        ASSERT_EQ(before.lower, c.lower);
        ASSERT_EQ(before.upper, c.upper);
        // Width 2 gives four cells, one for each of the picture's four pixels.
        setSize("2", "1");
        clickWithoutDialogs(convertHTML);
        EXPECT_EQ(readFileBytes(tempHtml()), header + c.cells + "<br />" + footer);
        EXPECT_EQ(dialog->cutoffs().lower, before.lower);
        EXPECT_EQ(dialog->cutoffs().median, before.median);
        EXPECT_EQ(dialog->cutoffs().upper, before.upper);
    }
}

TEST_F(htmlConvertTest, clearedRampsAreRefilledAndThePageIgnoresThem)
{
    // The light ramp comes from the config, so refilling it can be told apart from a built-in
    // value.
    openQuietDialog("LightGradient=o$HOME\n");
    loadPicture(pictureOf({{red, blue}}));
    setSize("1", "1");
    clickWithoutDialogs(convertHTML);
    const std::string withRamps = readFileBytes(tempHtml());

    // Both ramps are cleared before the second conversion. The page must come out byte for byte as
    // before, and the fields must get back the config's light ramp and the dark one.
    setRamps("", "");
    clickWithoutDialogs(convertHTML);
    EXPECT_EQ(text(lightGradient), "o$HOME");
    EXPECT_EQ(text(darkGradient), "#RP&$");
    EXPECT_EQ(readFileBytes(tempHtml()), withRamps);
}

TEST_F(htmlConvertTest, pageGoesToItsOwnTemporaryFileAndTheBrowserGetsIt)
{
    // The fake browser records its argv and a snapshot of the page as it was when it started.
    recordingViewer browser(folder, "browser");
    // The words after the command go to the browser as separate arguments, in front of the page's
    // path.
    writeConfig("WebBrowser=" + browser.script + " --new-window\n");
    openDialog();
    writeFileBytes(tempText(), "the text conversion's file");
    setSize("0", "1");
    clickWithoutDialogs(convertHTML);

    EXPECT_EQ(readFileBytes(tempHtml()), header + "<br />" + footer);
    // The HTML page has a file of its own and leaves the text conversion's file alone.
    EXPECT_EQ(readFileBytes(tempText()), "the text conversion's file");
    ASSERT_TRUE(browser.started());
    EXPECT_EQ(browser.argv(), (std::vector<std::string>{browser.script, "--new-window", tempHtml()}));
    // The snapshot matches the final bytes, so the page was complete before the browser started.
    EXPECT_EQ(readFileBytes(browser.snapshot), header + "<br />" + footer);
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(htmlConvertTest, saveDialogChoosesThePageAndCancelWritesNothing)
{
    recordingViewer browser(folder, "browser");
    writeConfig("ShowSaveDialog=True\nWebBrowser=" + browser.script + "\n");
    openDialog();
    setSize("0", "1");
    // Spaces and quotes in the name must reach the browser as one unchanged argument.
    const std::string path = folder + "/my \"page\" copy.html";

    seenFileDialog seen;
    wxTEST_DIALOG(click(convertHTML), answerSaveDialog(path, wxID_OK, &seen));
    EXPECT_EQ(seen.wildcard, "*Text Files(*.html)|.html|All Files(*.*)|*.*");
    EXPECT_TRUE(seen.style & wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(readFileBytes(path), header + "<br />" + footer);
    // The saved path replaces the temporary page; nothing is written there.
    EXPECT_FALSE(fileExists(tempHtml()));
    ASSERT_TRUE(browser.started());
    EXPECT_EQ(browser.argv(), (std::vector<std::string>{browser.script, path}));

    // The earlier start is forgotten, so that stayedIdle sees only what Cancel did.
    browser.forget();
    const std::vector<std::string> before = namesIn(folder);
    seenFileDialog cancelled;
    wxTEST_DIALOG(click(convertHTML), answerSaveDialog(folder + "/never.html", wxID_CANCEL, &cancelled));
    EXPECT_TRUE(cancelled.shown);
    EXPECT_EQ(namesIn(folder), before);
    EXPECT_TRUE(browser.stayedIdle());
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(htmlConvertTest, missingBrowserCommandOpensWithTheDesktopBlankOpensNothing)
{
    // With no WebBrowser entry the desktop's opener gets the page. An entry of only blanks starts
    // nothing, though the page is still written.
    for (const char* config : {"", "WebBrowser= \t \n"}) {
        SCOPED_TRACE(config);
        writeConfig(config);
        openDialog();
        setSize("0", "1");
        {
            fakeDesktopOpener desktop(folder, true);
            clickWithoutDialogs(convertHTML);
            EXPECT_EQ(readFileBytes(tempHtml()), header + "<br />" + footer);
            if (*config == '\0') {
                ASSERT_TRUE(desktop.viewer.started());
                const std::vector<std::string> argv = desktop.viewer.argv();
                ASSERT_EQ(argv.size(), 2u);
                EXPECT_NE(argv[1].find(folder + "/tempfile.html"), std::string::npos) << argv[1];
            } else {
                EXPECT_TRUE(desktop.viewer.stayedIdle());
            }
        }
        // Each config needs a fresh dialog, so this one is closed before the next round.
        closeDialog();
    }
}

TEST_F(htmlConvertTest, failuresWriteNothingAndStartNoBrowser)
{
    recordingViewer browser(folder, "browser");
    writeConfig("WebBrowser=" + browser.script + "\n");
    writeFileBytes(folder + "/plain", "a file, not a folder");
    openDialog();
    writeFileBytes(tempHtml(), "previous page");

    const struct {
        const char* what;
        std::string temp;
        const char* width;
        const char* height;
    } cases[] = {
        {"folder is a regular file", folder + "/plain", "1", "1"},
        {"too many cells", folder, "2000000000", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The page's folder follows the temp variable. A regular file in its place makes the write
        // fail, and so does a size of too many cells.
        setenv("temp", c.temp.c_str(), 1);
        setSize(c.width, c.height);
        const std::vector<std::string> before = namesIn(folder);
        log->messages.clear();
        clickWithoutDialogs(convertHTML);
        EXPECT_EQ(log->messages.size(), 1u) << log->all();
        EXPECT_EQ(namesIn(folder), before);
        EXPECT_EQ(readFileBytes(tempHtml()), "previous page");
        EXPECT_EQ(readFileBytes(folder + "/plain"), "a file, not a folder");
        EXPECT_TRUE(browser.stayedIdle());
    }
}

} // namespace htmlConvert
