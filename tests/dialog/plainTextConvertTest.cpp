// SPDX-License-Identifier: GPL-3.0-or-later
// The Plain-Text Convert button driven for real: the bytes of the file, where
// it goes, what refills an empty ramp, which viewer starts with which
// arguments, and what a failure leaves behind.
#include "conversionTestSupport.h"
#include "app/fileAccess.h"
#include "platform/programFolder.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Named, not anonymous: the dialog tests are compiled in batches, and the
// colours here must not meet the other files' colours of the same names.
namespace plainTextConvert {

using namespace conversionIds;

const rgb black{0, 0, 0};
const rgb white{255, 255, 255};
const rgb red{255, 0, 0};
const rgb green{0, 255, 0};
const rgb blue{0, 0, 255};
rgb grey(unsigned char v) { return {v, v, v}; }

std::string repeatedLine(int count, const std::string& line)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + "\r\n";
    return text;
}

// Lowers the largest file this process may write, so that writing the output
// fails part-way even for root; the signal that would end the process is
// ignored so that the write itself reports the failure.
class fileSizeLimit {
public:
    explicit fileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = previous;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~fileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

class plainTextConvertTest : public conversionTest {
protected:
    // The usual start: a blank viewer command, so that nothing is launched.
    void openQuietDialog(const std::string& moreConfig = "")
    {
        writeConfig("TextEditor=\n" + moreConfig);
        openDialog();
    }
};

TEST_F(plainTextConvertTest, sizeFieldsDecideTheLinesAndCharacters)
{
    recordingViewer viewer(folder);
    writeConfig("TextEditor=" + viewer.script + "\n");
    openDialog();
    loadPicture(uniformPicture(640, 480, white));
    ASSERT_EQ(text(scaleToPixelWidth), "60");
    ASSERT_EQ(text(scaleToPixelHeight), "45.000000");

    const struct {
        const char* width;
        const char* height;
        std::string expected;
    } cases[] = {
        // The height as a load leaves it: only its leading whole number counts.
        {"60", "45.000000", repeatedLine(45, std::string(120, ' '))},
        // No lines: an empty file replaces the old one, and is still shown.
        {"60", "letters", ""},
        {"60", "0", ""},
        {"0", "3", "\r\n\r\n\r\n"},
        {"-2", "2", "\r\n\r\n"},
    };
    EXPECT_EQ(cases[0].expected.size(), 5490u);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("width '") + c.width + "' height '" + c.height + "'");
        writeFileBytes(tempText(), "previous output");
        viewer.forget();
        setSize(c.width, c.height);
        clickWithoutDialogs(convertPlainText);
        EXPECT_EQ(readFileBytes(tempText()), c.expected);
        ASSERT_TRUE(viewer.started());
        EXPECT_EQ(viewer.argv(), (std::vector<std::string>{viewer.script, tempText()}));
        EXPECT_EQ(readFileBytes(viewer.snapshot), c.expected) << "the viewer saw an unfinished file";
    }
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(plainTextConvertTest, withoutPictureEveryCellIsBlack)
{
    openQuietDialog();
    setSize("2", "1");
    clickWithoutDialogs(convertPlainText);
    EXPECT_EQ(readFileBytes(tempText()), "####\r\n");
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(plainTextConvertTest, knownColoursGiveTheirCharacters)
{
    openQuietDialog();
    const struct {
        const char* what;
        wxImage picture;
        const char* width;
        const char* height;
        const char* expected;
    } cases[] = {
        // Cutoffs 0, 100, 256 and the default ramps: black '#', grey 50 halfway
        // down the dark ramp, grey 100 (the median) its last character, grey
        // 101 the light ramp's first, grey 128 (measures 127) '+', red (73)
        // '&', green (153) '~', blue (28) 'R', white (254) the space.
        {"one pixel per cell",
         pictureOf({{black, grey(50), grey(100), grey(101), grey(128), red, green, blue, white, white}}), "5", "1",
         "#P$*+&~R  \r\n"},
        {"rows top to bottom", pictureOf({{black, black}, {white, white}}), "1", "2", "##\r\n  \r\n"},
        // Halving the picture averages each 2 x 2 block: black and grey 200
        // give grey 100, not the black of the block's first pixel.
        {"blocks averaged", pictureOf({{black, grey(200), white, white}, {black, grey(200), white, white}}), "1", "1",
         "$ \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loadPicture(c.picture);
        setSize(c.width, c.height);
        clickWithoutDialogs(convertPlainText);
        EXPECT_EQ(readFileBytes(tempText()), c.expected);
    }
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(plainTextConvertTest, cutoffsSetWithTheSliderDecideBlackAndWhiteAndStay)
{
    openQuietDialog();
    const struct {
        int lower;
        int upper;
        const char* expected;
    } cases[] = {
        // red measures 73 and blue 153 for the tests, grey 100 is the median,
        // green measures 28 for the tests but 153 on the ramp.
        {80, 150, "# $#\r\n"}, // red and green blackened, blue whitened
        {0, 153, "& $ \r\n"},  // blue measures exactly the upper cutoff: white
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "lower " << c.lower << " upper " << c.upper);
        loadPicture(pictureOf({{red, blue, grey(100), green}}));
        setCutoff("Upper Intensity Cutoff", c.upper);
        setCutoff("Lower Intensity Cutoff", c.lower);
        ASSERT_EQ(dialog->cutoffs().lower, c.lower);
        ASSERT_EQ(dialog->cutoffs().upper, c.upper);
        setSize("2", "1");
        clickWithoutDialogs(convertPlainText);
        EXPECT_EQ(readFileBytes(tempText()), c.expected);
        EXPECT_EQ(dialog->cutoffs().lower, c.lower);
        EXPECT_EQ(dialog->cutoffs().median, 100);
        EXPECT_EQ(dialog->cutoffs().upper, c.upper);
    }
}

TEST_F(plainTextConvertTest, onlyTrueExactlyAsksForThePath)
{
    for (const char* setting :
         {"", "ShowSaveDialog=true\n", "ShowSaveDialog=\"True \"\n", "ShowSaveDialog=TRUE\n", "ShowSaveDialog=1\n"}) {
        SCOPED_TRACE(setting);
        openQuietDialog(setting);
        setSize("1", "1");
        clickWithoutDialogs(convertPlainText);
        EXPECT_EQ(readFileBytes(tempText()), "##\r\n");
        closeDialog();
        std::remove(tempText().c_str());
    }
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(plainTextConvertTest, savedWhereTheDialogSaysAndShownThere)
{
    recordingViewer viewer(folder);
    writeConfig("ShowSaveDialog=True\nTextEditor=" + viewer.script + " --flag \"two words\"\n");
    openDialog();
    const std::string subfolder = folder + "/saved here";
    ASSERT_EQ(mkdir(subfolder.c_str(), 0755), 0);
    const std::string path = subfolder + "/it's a \"copy\".txt";
    writeFileBytes(path, "the file this one replaces");
    setSize("1", "1");

    seenFileDialog seen;
    wxTEST_DIALOG(click(convertPlainText), answerSaveDialog(path, wxID_OK, &seen));

    EXPECT_EQ(seen.message, "Select or enter a filename to save as.");
    EXPECT_EQ(seen.wildcard, "*Text Files(*.txt)|.txt|All Files(*.*)|*.*");
    EXPECT_TRUE(seen.style & wxFD_SAVE);
    EXPECT_TRUE(seen.style & wxFD_OVERWRITE_PROMPT) << "an existing file would be replaced without asking";
    EXPECT_EQ(readFileBytes(path), "##\r\n");
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "made as any new file, not private";
    EXPECT_FALSE(fileExists(tempText()));
    ASSERT_TRUE(viewer.started());
    EXPECT_EQ(viewer.argv(), (std::vector<std::string>{viewer.script, "--flag", "two words", path}));
    EXPECT_EQ(readFileBytes(viewer.snapshot), "##\r\n");
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(plainTextConvertTest, cancelWritesNothingButKeepsTheRefilledRamp)
{
    recordingViewer viewer(folder);
    writeConfig("ShowSaveDialog=True\nLightGradient=o$HOME\nTextEditor=" + viewer.script + "\n");
    openDialog();
    writeFileBytes(tempText(), "previous output");
    setSize("1", "1");
    setRamps("", "#RP&$");
    const std::vector<std::string> before = namesIn(folder);

    seenFileDialog seen;
    wxTEST_DIALOG(click(convertPlainText), answerSaveDialog(folder + "/never.txt", wxID_CANCEL, &seen));

    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(namesIn(folder), before);
    EXPECT_EQ(readFileBytes(tempText()), "previous output");
    EXPECT_TRUE(log->messages.empty()) << log->all();
    EXPECT_TRUE(viewer.stayedIdle());
    EXPECT_EQ(text(lightGradient), "o$HOME");
}

TEST_F(plainTextConvertTest, clearedRampsAreRefilledAndKept)
{
    const struct {
        const char* config;
        const char* light;
        const char* dark;
        const char* expected; // black, then white
    } cases[] = {
        {"", "*+~-. ", "#RP&$", "# \r\n"},
        {"LightGradient=\nDarkGradient=\n", "*+~-. ", "#RP&$", "# \r\n"},
        // Stored ramps come back as written: "$HOME" is two ramp characters
        // and a name, not a variable.
        {"LightGradient=o$HOME\nDarkGradient=X$Y\n", "o$HOME", "X$Y", "XE\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        openQuietDialog(c.config);
        loadPicture(pictureOf({{black, white}}));
        setSize("1", "1");
        setRamps("", "");
        clickWithoutDialogs(convertPlainText);
        EXPECT_EQ(readFileBytes(tempText()), c.expected);
        EXPECT_EQ(text(lightGradient), c.light);
        EXPECT_EQ(text(darkGradient), c.dark);
        closeDialog();
    }
}

TEST_F(plainTextConvertTest, missingViewerCommandStartsTheArtViewerBlankOpensNothing)
{
    recordingViewer artViewer(folder, "tessarine-view");
    const scopedVariable viewerPath("TESSARINE_VIEWER", artViewer.script.c_str());
    for (const char* config : {"", "TextEditor=   \n"}) {
        SCOPED_TRACE(config);
        artViewer.forget();
        writeConfig(config);
        openDialog();
        setSize("1", "1");
        clickWithoutDialogs(convertPlainText);
        EXPECT_EQ(readFileBytes(tempText()), "##\r\n");
        if (*config == '\0') {
            ASSERT_TRUE(artViewer.started());
            EXPECT_EQ(artViewer.argv(), (std::vector<std::string>{artViewer.script, tempText()}));
        } else {
            EXPECT_TRUE(artViewer.stayedIdle()) << "a blank command is no command, not a missing one";
        }
        closeDialog();
    }
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(plainTextConvertTest, theArtViewerIsFoundBesideTheProgram)
{
    const scopedVariable viewerPath("TESSARINE_VIEWER", nullptr);
    EXPECT_EQ(artViewerPath(), wxString::FromUTF8(runningProgramFolder() + "/tessarine-view"));
}

// No viewer at all, and viewers that fail at once (an opener that finds no
// application exits with a failure): one message naming the file each time.
TEST_F(plainTextConvertTest, aMissingOrFailingViewerIsReportedOnceWithTheFile)
{
    const std::string failing = folder + "/failing-viewer.sh";
    writeFileBytes(failing, "#!/bin/sh\nexit 3\n");
    chmod(failing.c_str(), 0755);
    const struct {
        const char* name;
        std::string artViewer;
        std::string config;
        const char* said;
    } cases[] = {
        {"no art viewer beside the program", folder + "/missing/tessarine-view", "", "could not be started"},
        {"the art viewer fails", failing, "", "ended with a failure (exit status 3)"},
        {"the configured viewer fails", folder + "/missing/tessarine-view", "TextEditor=" + failing + "\n",
         "ended with a failure (exit status 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const scopedVariable viewerPath("TESSARINE_VIEWER", c.artViewer.c_str());
        writeConfig(c.config);
        openDialog();
        log->messages.clear();
        setSize("1", "1");
        clickWithoutDialogs(convertPlainText);
        EXPECT_EQ(readFileBytes(tempText()), "##\r\n");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(quickFailureMs / 1000);
        while (log->messages.empty() && std::chrono::steady_clock::now() < deadline) {
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(log->messages.size(), 1u) << log->all();
        EXPECT_NE(log->all().find(c.said), std::string::npos) << log->all();
        EXPECT_NE(log->all().find(tempText()), std::string::npos) << log->all();
        closeDialog();
    }
}

TEST_F(plainTextConvertTest, uncreatableFileIsReportedOnceAndNothingStarts)
{
    recordingViewer viewer(folder);
    writeConfig("TextEditor=" + viewer.script + "\n");
    writeFileBytes(folder + "/plain", "a file, not a folder");
    const std::string directoryTarget = folder + "/elsewhere";
    ASSERT_EQ(mkdir(directoryTarget.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((directoryTarget + "/tempfile.txt").c_str(), 0755), 0);
    openDialog();
    setSize("1", "1");

    const struct {
        const char* what;
        std::string temp;
    } cases[] = {
        {"folder is a regular file", folder + "/plain"},
        {"folder does not exist", folder + "/missing"},
        {"target name is a folder", directoryTarget},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("temp", c.temp.c_str(), 1);
        const std::vector<std::string> before = namesIn(folder);
        const std::vector<std::string> beforeThere = namesIn(directoryTarget);
        log->messages.clear();
        clickWithoutDialogs(convertPlainText);
        EXPECT_EQ(log->messages.size(), 1u) << log->all();
        EXPECT_NE(log->all().find(c.temp + "/tempfile.txt"), std::string::npos) << log->all();
        EXPECT_EQ(namesIn(folder), before);
        EXPECT_EQ(namesIn(directoryTarget), beforeThere);
        EXPECT_EQ(readFileBytes(folder + "/plain"), "a file, not a folder");
        EXPECT_TRUE(viewer.stayedIdle());
    }
}

TEST_F(plainTextConvertTest, failedWriteKeepsThePreviousFile)
{
    recordingViewer viewer(folder);
    writeConfig("TextEditor=" + viewer.script + "\n");
    openDialog();
    loadPicture(uniformPicture(600, 200, white));
    setSize("300", "200"); // 120,400 bytes: more than one buffer's worth
    writeFileBytes(tempText(), "previous output");
    const std::vector<std::string> before = namesIn(folder);

    // Nothing at all can be written; or the first part goes out and then the
    // disk is "full".
    for (rlim_t limit : {rlim_t(0), rlim_t(100000)}) {
        SCOPED_TRACE(testing::Message() << "file size limit " << limit);
        log->messages.clear();
        {
            fileSizeLimit full(limit);
            clickWithoutDialogs(convertPlainText);
        }
        EXPECT_EQ(log->messages.size(), 1u) << log->all();
        EXPECT_NE(log->all().find(tempText()), std::string::npos) << log->all();
        EXPECT_EQ(readFileBytes(tempText()), "previous output");
        EXPECT_EQ(namesIn(folder), before) << "a partial file was left behind";
        EXPECT_TRUE(viewer.stayedIdle());
    }
}

// The fixed output name may be a link: the user's own link is followed to its
// target (a dotfiles set-up), and stays a link. In a world-writable sticky
// folder such as /tmp, a link planted by another user is refused, so nobody
// can make the program write over a file of theirs.
TEST_F(plainTextConvertTest, outputLinksAreFollowedUnlessPlantedByAnother)
{
    const struct {
        const char* name;
        bool plantedByAnother;
    } cases[] = {{"own link", false}, {"another user's link in a sticky folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.plantedByAnother && geteuid() != 0)
            continue; // only root can give a link to another user
        openQuietDialog();
        setSize("1", "1");
        log->messages.clear();
        const std::string victim = folder + "/victim.txt";
        writeFileBytes(victim, "before");
        std::remove(tempText().c_str());
        ASSERT_EQ(symlink(victim.c_str(), tempText().c_str()), 0);
        if (c.plantedByAnother) {
            ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
            ASSERT_EQ(lchown(tempText().c_str(), 4321, 4321), 0);
        }
        clickWithoutDialogs(convertPlainText);
        struct stat status {};
        ASSERT_EQ(lstat(tempText().c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced";
        EXPECT_EQ(readFileBytes(victim), c.plantedByAnother ? "before" : "##\r\n");
        EXPECT_EQ(log->messages.size(), c.plantedByAnother ? 1u : 0u) << log->all();
        chmod(folder.c_str(), 0700);
        closeDialog();
    }
}

TEST_F(plainTextConvertTest, sizesBeyondReachAreRefusedClearly)
{
    recordingViewer viewer(folder);
    writeConfig("TextEditor=" + viewer.script + "\n");
    openDialog();
    loadPicture(pictureOf({{black, white}}));
    writeFileBytes(tempText(), "previous output");

    const struct {
        const char* width;
        const char* height;
    } cases[] = {
        {"2000000000", "1"}, // twice the width leaves 32 bits
        {"1", "2000000000"},
        {"99999999999", "99999999999"},
        {"50000", "50000"}, // each size modest, but billions of cells
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        log->messages.clear();
        setSize(c.width, c.height);
        clickWithoutDialogs(convertPlainText);
        EXPECT_EQ(log->messages.size(), 1u) << log->all();
        EXPECT_EQ(readFileBytes(tempText()), "previous output");
        EXPECT_TRUE(viewer.stayedIdle());
    }
}

TEST_F(plainTextConvertTest, rampsBeyondAsciiAreWrittenAsUtf8)
{
    openQuietDialog();
    loadPicture(pictureOf({{black, grey(50), grey(101), white}}));
    setSize("2", "1");
    // The index counts characters: grey 50 is halfway along five characters,
    // white the last of four.
    setRamps("░▒▓█", "█▓▒░ ");
    clickWithoutDialogs(convertPlainText);
    EXPECT_EQ(readFileBytes(tempText()), "█▒░█\r\n");
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST(temporaryFolder, comesFromTheVariableTempElseTmp)
{
    const char* saved = std::getenv("temp");
    const std::string previous = saved ? saved : "";
    unsetenv("temp");
    EXPECT_EQ(temp_dir(), "/tmp/");
    setenv("temp", "/some/where", 1);
    EXPECT_EQ(temp_dir(), "/some/where") << "the folder is used as it stands, no separator added";
    if (saved)
        setenv("temp", previous.c_str(), 1);
    else
        unsetenv("temp");
}

// A viewer that cannot be started is said in the dialog; the file is kept.
TEST_F(plainTextConvertTest, aViewerThatCannotStartIsReportedAndTheFileKept)
{
    writeFileBytes(folder + "/not executable", "#!/bin/sh\n");
    for (const std::string& viewer :
         {std::string("no-such-viewer-anywhere"), folder + "/not executable", folder + "/missing/viewer"}) {
        SCOPED_TRACE(viewer);
        writeConfig("TextEditor=\"" + viewer + "\" --flag\n");
        openDialog();
        log->messages.clear();
        setSize("1", "1");
        clickWithoutDialogs(convertPlainText);
        EXPECT_EQ(readFileBytes(tempText()), "##\r\n");
        ASSERT_EQ(log->messages.size(), 1u) << log->all();
        EXPECT_NE(log->all().find("could not be started"), std::string::npos) << log->all();
        EXPECT_NE(log->all().find(tempText()), std::string::npos) << log->all();
        closeDialog();
    }
}

// The picture's own file, chosen in the save dialog directly or through a
// link, is never overwritten by its art; another file still is.
TEST_F(plainTextConvertTest, thePicturesOwnFileIsNeverOverwritten)
{
    recordingViewer viewer(folder);
    writeConfig("ShowSaveDialog=True\nTextEditor=" + viewer.script + "\n");
    openDialog();
    loadPicture(pictureOf({{rgb{0, 0, 0}}}), "photo.png");
    const std::string picture = folder + "/photo.png";
    const std::string before = readFileBytes(picture);
    ASSERT_EQ(symlink("photo.png", (folder + "/art.txt").c_str()), 0);
    setSize("1", "1");
    for (const std::string& chosen : {picture, folder + "/art.txt"}) {
        SCOPED_TRACE(chosen);
        log->messages.clear();
        seenFileDialog seen;
        wxTEST_DIALOG(click(convertPlainText), answerSaveDialog(chosen, wxID_OK, &seen));
        ASSERT_EQ(log->messages.size(), 1u) << log->all();
        EXPECT_NE(log->all().find("is the picture being converted"), std::string::npos) << log->all();
        EXPECT_EQ(readFileBytes(picture), before);
        EXPECT_TRUE(viewer.stayedIdle());
    }
    log->messages.clear();
    seenFileDialog seen;
    wxTEST_DIALOG(click(convertPlainText), answerSaveDialog(folder + "/other.txt", wxID_OK, &seen));
    EXPECT_EQ(readFileBytes(folder + "/other.txt"), "##\r\n");
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

} // namespace plainTextConvert
