// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's window on a real display: where the cells land on the screen
// (read back with a screenshot), the fit, wide characters, colours, the
// clipboard as other programs read it, the saved picture, and the files it
// refuses.
#include "testProcessGuard.h"
#include "app/translations.h"
#include "view/viewerFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const fullBlock = "\xe2\x96\x88"; // fills its cell: dark ink on the whole cell

struct colour {
    int red, green, blue;
};

// Each channel may differ by at most tolerance. For example, (40, 0, 0) is near black at the
// default of 40, but (41, 0, 0) is not.
bool near(const colour& got, const colour& want, int tolerance = 40)
{
    return std::abs(got.red - want.red) <= tolerance && std::abs(got.green - want.green) <= tolerance &&
           std::abs(got.blue - want.blue) <= tolerance;
}

std::string describe(const colour& c)
{
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ")";
}

const colour black{0, 0, 0};
const colour white{255, 255, 255};

// Collects the text of every log record in order, so tests can require that nothing was logged or
// that one message names a path.
class capturedMessages : public wxLog {
public:
    std::vector<std::string> messages;

protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override
    {
        messages.push_back(message.utf8_string());
    }
};

class viewerWindowTest : public testing::Test {
protected:
    // Each test gets its own scratch folder and a fresh message capture; the previous log target
    // is kept so TearDown can restore it.
    void SetUp() override
    {
        std::string namePattern = scratchPattern("tessarine-viewer-");
        char* name = namePattern.data();
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        previousLog = wxLog::SetActiveTarget(log = new capturedMessages);
    }

    void TearDown() override
    {
        // Destroy is deferred, so settle runs the event loop before the capture log is taken down.
        if (frame)
            frame->Destroy();
        frame = nullptr;
        settle();
        // SetActiveTarget returns the capture log it replaces, and that is what gets deleted here.
        delete wxLog::SetActiveTarget(previousLog);
        wxExecute(wxString::Format("rm -rf '%s'", folder), wxEXEC_SYNC);
    }

    std::string writeArt(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder + "/" + name;
        // Overwrites any existing file of that name, which is how the reload tests change the art
        // behind an open window.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A shown window on `bytes`, at `size` points unless fitted.
    void open(const std::string& name, const std::string& bytes, int size = 0)
    {
        frame = new viewerFrame(wxString::FromUTF8(writeArt(name, bytes)));
        wxString message;
        ASSERT_TRUE(frame->load(message)) << message.utf8_string();
        // The window is placed at the top left corner of the screen, fitted to its art and shown.
        // An explicit size is applied afterwards, so it overrides the fit; a size of 0 keeps the
        // fitted one.
        frame->SetPosition(wxPoint(0, 0));
        frame->openFitted();
        frame->Show();
        if (size > 0)
            frame->setFontSize(size);
        settle();
    }

    // Lets the window map, size and paint.
    void settle()
    {
        // Fifteen passes of 20 ms give the window about 300 ms to map, size and paint before the
        // screen is read.
        for (int pass = 0; pass < 15; ++pass) {
            wxYield();
            if (frame)
                frame->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The whole display, as another program sees it.
    wxImage screenshot()
    {
        const std::string shot = folder + "/screen.png";
        // Removes the previous shot, so a failed import cannot leave an old picture to be read
        // back.
        std::remove(shot.c_str());
        const long status = wxExecute(wxString::Format("import -window root '%s'", shot), wxEXEC_SYNC);
        EXPECT_EQ(status, 0) << "import (ImageMagick) failed";
        return wxImage(wxString::FromUTF8(shot), wxBITMAP_TYPE_PNG);
    }

    // The colour at the middle of a cell of the art on the screen.
    colour cellColour(const wxImage& screen, std::size_t column, std::size_t row)
    {
        const cellMetrics cell = frame->canvas().cell();
        const wxPoint origin = frame->canvas().GetScreenPosition();
        // This is the centre of the cell: the canvas origin plus whole cells plus half a cell. For
        // example, with cells 8 wide, column 3 is at origin.x + 28.
        const int x = origin.x + int(column) * cell.width + cell.width / 2;
        const int y = origin.y + int(row) * cell.height + cell.height / 2;
        return {screen.GetRed(x, y), screen.GetGreen(x, y), screen.GetBlue(x, y)};
    }

    std::string run(const std::string& command)
    {
        wxArrayString output, errors;
        // Only standard output is returned, one line at a time with "\n" after each; error output
        // is ignored.
        wxExecute(wxString::FromUTF8(command), output, errors, wxEXEC_SYNC);
        std::string text;
        for (const wxString& line : output)
            text += line.utf8_string() + "\n";
        return text;
    }

    std::string folder;
    viewerFrame* frame = nullptr;
    capturedMessages* log = nullptr;
    wxLog* previousLog = nullptr;
};

std::string blocks(const std::string& pattern) // '#' a full block, ' ' a space
{
    std::string text;
    for (const char c : pattern)
        text += c == '#' ? std::string(fullBlock) : std::string(1, c);
    return text;
}

TEST_F(viewerWindowTest, eachCellSitsWhereTheGridSays)
{
    const std::vector<std::string> rows = {"# # ", " # #", "##  "};
    // Each row is 4 cells long with CR LF ends, at a fixed size of 14 points.
    open("grid.txt", blocks(rows[0] + "\r\n" + rows[1] + "\r\n" + rows[2] + "\r\n"), 14);
    ASSERT_EQ(frame->canvas().look().fontSize, 14);
    const wxImage screen = screenshot();
    ASSERT_TRUE(screen.IsOk());
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            const bool inked = rows[row][column] == '#';
            const colour got = cellColour(screen, column, row);
            // A .txt file opens on the light page, so an inked cell must read as black and a space
            // as white.
            EXPECT_TRUE(near(got, inked ? black : white))
                << "row " << row << ", column " << column << ": " << describe(got);
        }
}

TEST_F(viewerWindowTest, fitTakesTheLargestSizeAtWhichTheLongestLineFits)
{
    const std::string longest(40, '#');
    // The longest line is the middle one, 40 blocks long, and there are 3 lines.
    open("fit.txt", blocks("#\n" + longest + "\n#\n"));
    frame->SetClientSize(wxSize(700, 500));
    settle();
    ASSERT_TRUE(frame->fitted());
    const int size = frame->canvas().look().fontSize;
    const wxSize area = frame->canvas().GetSize();
    const cellMetrics at = measureCell(frame->canvas(), size), above = measureCell(frame->canvas(), size + 1);
    EXPECT_LE(40 * at.width, area.x);
    EXPECT_LE(3 * at.height, area.y);
    // The fitted size must fit in both directions, and one point larger must overflow in at least
    // one of them.
    EXPECT_TRUE(40 * above.width > area.x || 3 * above.height > area.y) << "size " << size << " is not the largest";
    const wxImage screen = screenshot();
    EXPECT_TRUE(near(cellColour(screen, 39, 1), black)) << "the last character of the longest line is not shown";

    // Zooming leaves fit mode and adds 2 points; fitToWindow goes back to the fitted size.
    frame->zoomBy(2);
    EXPECT_FALSE(frame->fitted());
    EXPECT_EQ(frame->canvas().look().fontSize, size + 2);
    frame->fitToWindow();
    EXPECT_EQ(frame->canvas().look().fontSize, size);
}

// An empty file opens on a page that says so, in a window wide enough for
// the words; art read into the window later takes the words away.
TEST_F(viewerWindowTest, anEmptyFileSaysItIsEmpty)
{
    open("empty.txt", "");
    EXPECT_FALSE(frame->canvas().note().empty());
    EXPECT_GE(frame->canvas().GetClientSize().x, frame->canvas().noteExtent().x);
    const wxImage screen = screenshot();
    const wxPoint origin = frame->canvas().GetScreenPosition();
    const wxSize room = frame->canvas().GetClientSize();
    int inked = 0;
    // Scans the middle row of the canvas and counts pixels that are not within 100 of white; more
    // than 10 such pixels mean words are drawn there.
    for (int x = origin.x; x < origin.x + room.x; ++x) {
        const colour got{screen.GetRed(x, origin.y + room.y / 2), screen.GetGreen(x, origin.y + room.y / 2),
                         screen.GetBlue(x, origin.y + room.y / 2)};
        inked += near(got, white, 100) ? 0 : 1;
    }
    EXPECT_GT(inked, 10) << "nothing is written across the middle of the page";

    // The same file is rewritten with art and loaded again, which must remove the note.
    writeArt("empty.txt", "#\n");
    wxString message;
    ASSERT_TRUE(frame->load(message));
    EXPECT_TRUE(frame->canvas().note().empty());
}

// Save proposes the art's own folder, but not a temporary one, whose files
// the system clears away.
TEST_F(viewerWindowTest, saveProposesAFolderThatKeepsTheCopy)
{
    const wxString mine = wxString::FromUTF8(folder + "/mine");
    ASSERT_EQ(mkdir((folder + "/mine").c_str(), 0700), 0);
    const wxString pictures = wxString::FromUTF8(folder + "/Pictures");
    ASSERT_EQ(mkdir((folder + "/Pictures").c_str(), 0700), 0);
    const struct {
        const char* what;
        wxString art;
        wxString userFolder;
        wxString proposed;
    } cases[] = {
        {"the art's folder", mine + "/art.txt", pictures, mine},
        {"a temporary folder", "/tmp/tempfile.txt", pictures, pictures},
        {"a temporary folder by another name", "/tmp/../tmp/./tempfile.txt", pictures, pictures},
        {"no such user folder", "/tmp/tempfile.txt", pictures + "/missing", "/tmp"},
        {"no user folder", "/tmp/tempfile.txt", "", "/tmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folderToSaveIn(c.art, c.userFolder).utf8_string(), c.proposed.utf8_string()) << c.what;
}

TEST_F(viewerWindowTest, aWideCharacterTakesTwoCells)
{
    // The first line is a block, a wide character and a block, which makes 4 cells; the second
    // line is four blocks.
    open("wide.txt", blocks("#") + "\xe4\xb8\xad" + blocks("#") + "\n" + blocks("####") + "\n", 16);
    ASSERT_EQ(frame->art().width(0), 4u);
    const wxImage screen = screenshot();
    EXPECT_TRUE(near(cellColour(screen, 0, 0), black));
    EXPECT_TRUE(near(cellColour(screen, 3, 0), black)) << "the block after the wide character is not in cell 3";
    // Column 4 lies past the end of the first line, so it shows the light page.
    EXPECT_TRUE(near(cellColour(screen, 4, 0), white));
    EXPECT_TRUE(near(cellColour(screen, 3, 1), black));
}

TEST_F(viewerWindowTest, ansiArtShowsItsColoursOnADarkPage)
{
    open("colours.ans",
         "\x1b[38;2;255;0;0m" + std::string(fullBlock) + "\x1b[38;5;21m" + fullBlock + "\x1b[92m" + fullBlock +
             "\x1b[0m" + " " + fullBlock + "\n",
         16);
    EXPECT_TRUE(frame->canvas().look().darkPage);
    const wxImage screen = screenshot();
    const struct {
        std::size_t column;
        colour shown;
    } cells[] = {{0, {255, 0, 0}}, {1, {0, 0, 255}}, {2, {0, 255, 0}}, {3, black}, {4, {229, 229, 229}}};
    for (const auto& c : cells) {
        const colour got = cellColour(screen, c.column, 0);
        EXPECT_TRUE(near(got, c.shown)) << "column " << c.column << ": " << describe(got);
    }
    frame->setDarkPage(false);
    settle();
    // On the light page the same space in column 3 reads as white.
    EXPECT_TRUE(near(cellColour(screenshot(), 3, 0), white)) << "the light page";
}

TEST_F(viewerWindowTest, terminalArtWithoutColoursOpensOnADarkPage)
{
    open("plain.ans", std::string(fullBlock) + " \n", 16);
    EXPECT_TRUE(frame->canvas().look().darkPage);
    EXPECT_TRUE(near(cellColour(screenshot(), 0, 0), {229, 229, 229})) << "the block in the dark page's ink";
}

TEST_F(viewerWindowTest, cellsShowTheirBackgrounds)
{
    // The first space has a blue paper; after 49 the second space falls back to the dark page of a
    // .ans file.
    open("paper.ans", "\x1b[48;2;0;0;255m \x1b[49m \x1b[0m\n", 16);
    const wxImage screen = screenshot();
    EXPECT_TRUE(near(cellColour(screen, 0, 0), {0, 0, 255})) << describe(cellColour(screen, 0, 0));
    EXPECT_TRUE(near(cellColour(screen, 1, 0), black)) << "the dark page: " << describe(cellColour(screen, 1, 0));
}

TEST_F(viewerWindowTest, copyPutsTextAndHtmlOnTheClipboard)
{
    const std::string art = "\x1b[31m#<\x1b[0m\xe4\xb8\xad\r\n&x\r\n";
    open("copy.ans", art, 12);
    ASSERT_TRUE(frame->copyToClipboard());
    // xclip reads the clipboard as another program would: first the offered types, then each of
    // them.
    const std::string targets = run("xclip -selection clipboard -o -t TARGETS");
    EXPECT_NE(targets.find("text/html"), std::string::npos) << targets;
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
    // The art has CR LF ends, but the clipboard's text has LF ends, without colours.
    EXPECT_EQ(run("xclip -selection clipboard -o -t UTF8_STRING"), "#<\xe4\xb8\xad\n&x\n");
    const std::string html = run("xclip -selection clipboard -o -t text/html");
    // Code 31 appears as #cd0000, and the dark page of a .ans file gives the black background.
    EXPECT_NE(html.find("<span style=\"color: #cd0000\">#&lt;</span>\xe4\xb8\xad"), std::string::npos) << html;
    EXPECT_NE(html.find("background-color: #000000"), std::string::npos) << html;
    EXPECT_TRUE(log->messages.empty());
}

TEST_F(viewerWindowTest, savedPictureHasTheShownSizeAndLooks)
{
    open("save.txt", blocks("# #\n # \n"), 20);
    const std::string png = folder + "/save.png";
    ASSERT_TRUE(frame->savePicture(wxString::FromUTF8(png)));
    wxImage saved(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(saved.IsOk());
    const cellMetrics cell = frame->canvas().cell();
    // The saved picture is exactly the shown grid: 3 cells wide and 2 high at the current cell
    // size.
    EXPECT_EQ(saved.GetWidth(), 3 * cell.width);
    EXPECT_EQ(saved.GetHeight(), 2 * cell.height);
    const auto at = [&](int column, int row) {
        const int x = column * cell.width + cell.width / 2, y = row * cell.height + cell.height / 2;
        return colour{saved.GetRed(x, y), saved.GetGreen(x, y), saved.GetBlue(x, y)};
    };
    EXPECT_TRUE(near(at(0, 0), black));
    EXPECT_TRUE(near(at(1, 0), white));
    EXPECT_TRUE(near(at(1, 1), black));

    const std::string text = folder + "/save-as.txt";
    ASSERT_TRUE(frame->saveText(wxString::FromUTF8(text)));
    std::ifstream in(text, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // saveText writes the plain characters back with the same LF ends as the input.
    EXPECT_EQ(bytes.str(), blocks("# #\n # \n"));
    EXPECT_TRUE(log->messages.empty());
}

TEST_F(viewerWindowTest, anUnwritablePictureIsReportedNamingIt)
{
    open("save.txt", blocks("#\n"), 12);
    writeArt("plain", "a file, not a folder");
    // The target's parent is a regular file, so the picture cannot be written.
    const std::string target = folder + "/plain/art.png";
    EXPECT_FALSE(frame->savePicture(wxString::FromUTF8(target)));
    // Exactly one message is logged, and it must contain the full target path.
    ASSERT_EQ(log->messages.size(), 1u);
    EXPECT_NE(log->messages[0].find(target), std::string::npos) << log->messages[0];
}

TEST_F(viewerWindowTest, filesItCannotShowAreRefusedNamingThem)
{
    writeArt("binary.txt", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    const std::string fifo = folder + "/fifo.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Sparse: they cost no disk. Text at the start, or NUL bytes all through:
    // the second is told by its start, before anything looks at its size.
    const std::string large = writeArt("large.txt", std::string(artSniffBytes, '#'));
    ASSERT_EQ(truncate(large.c_str(), off_t(maxArtBytes) + 1), 0);
    const std::string nulBytes = writeArt("nul bytes.txt", "");
    ASSERT_EQ(truncate(nulBytes.c_str(), off_t(maxArtBytes) + 1), 0);
    const struct {
        std::string path;
        const char* said;
    } cases[] = {
        {folder + "/missing.txt", "No such file"},
        {folder, "folder"},
        {folder + "/binary.txt", "not text art"},
        {fifo, "pipe"},
        {"/dev/zero", "device"},
        {large, "too large"},
        {nulBytes, "not text art"},
    };
    // Each refusal message must name the path and contain a phrase that tells why it was refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case uses a fresh frame that is never shown and is destroyed once its message has
        // been checked.
        viewerFrame* refused = new viewerFrame(wxString::FromUTF8(c.path));
        wxString message;
        EXPECT_FALSE(refused->load(message));
        EXPECT_NE(message.utf8_string().find(c.path), std::string::npos) << message.utf8_string();
        EXPECT_NE(message.utf8_string().find(c.said), std::string::npos) << message.utf8_string();
        refused->Destroy();
    }
}

TEST_F(viewerWindowTest, aReloadThatFailsKeepsWhatWasShown)
{
    open("kept.txt", "ab\ncd\n", 12);
    // Two NUL bytes make the file binary, so the reload fails and the earlier grid must stay.
    writeArt("kept.txt", std::string("\0\0", 2));
    wxString message;
    EXPECT_FALSE(frame->load(message));
    EXPECT_EQ(plainTextOf(frame->art(), "\n"), "ab\ncd\n");
    writeArt("kept.txt", "xyz\n");
    EXPECT_TRUE(frame->load(message));
    EXPECT_EQ(plainTextOf(frame->art(), "\n"), "xyz\n");
}

TEST_F(viewerWindowTest, menusAndMessagesComeInTheCataloguesLanguage)
{
    // The German catalogue is loaded from the build's locale folder before the window is made, so
    // the menus are built from it.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(TESSARINE_LOCALE_FOLDER);
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->SetLanguage("de");
    ASSERT_TRUE(translations->AddCatalog(catalogueName));
    open("german.txt", "#\n", 12);
    wxMenuBar* bar = frame->GetMenuBar();
    // Menu 2 of the bar is the View menu, found here by its German label.
    EXPECT_EQ(bar->GetMenuLabelText(2).utf8_string(), "Ansicht");
    EXPECT_EQ(bar->FindItem(wxID_ZOOM_FIT)->GetItemLabelText().utf8_string(), "An Fenster anpassen");
    wxString message;
    viewerFrame* refused = new viewerFrame(wxString::FromUTF8(folder + "/missing.txt"));
    EXPECT_FALSE(refused->load(message));
    refused->Destroy();
    EXPECT_NE(message.utf8_string().find("kann nicht gelesen werden"), std::string::npos) << message.utf8_string();
    // Setting no translations ends the German catalogue, so later tests run untranslated.
    wxTranslations::Set(nullptr);
}

} // namespace
