// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: what the gradient fields show for a given config.ini,
// what closing the dialog writes back, and saves and loads that fail.
#include "dialogFixture.h"

#include "app/appSettings.h"

#include <wx/dir.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* const lightDefault = "*+~-. ";
const char* const darkDefault = "#RP&$";

struct settingsCase {
    const char* name;
    std::optional<std::string> before; // config.ini at start; none: missing
    std::string lightShown;
    std::string darkShown;
    std::optional<std::string> lightTyped; // typed into the field before closing
    std::optional<std::string> darkTyped;
    std::string after; // config.ini after closing
};

const settingsCase settingsCases[] = {
    {"missing file", std::nullopt, lightDefault, darkDefault, std::nullopt, std::nullopt,
     "LightGradient=*+~-. \nDarkGradient=#RP&$\n"},
    {"empty light value", std::string("LightGradient=\nDarkGradient=abc\n"), lightDefault, "abc", std::nullopt,
     std::nullopt, "LightGradient=*+~-. \nDarkGradient=abc\n"},
    {"dark absent while light present", std::string("LightGradient=xyz\n"), "xyz", darkDefault, std::nullopt,
     std::nullopt, "LightGradient=xyz\nDarkGradient=#RP&$\n"},
    {"trailing space kept", std::string("LightGradient=ab \nDarkGradient=cd  \n"), "ab ", "cd  ", std::nullopt,
     std::nullopt, "LightGradient=ab \nDarkGradient=cd  \n"},
    {"leading space stored quoted", std::string("LightGradient=\" ab\"\nDarkGradient=cd\n"), " ab", "cd", std::nullopt,
     std::nullopt, "LightGradient=\" ab\"\nDarkGradient=cd\n"},
    {"leading space typed", std::nullopt, lightDefault, darkDefault, std::string("  x"), std::string(" "),
     "LightGradient=\"  x\"\nDarkGradient=\" \"\n"},
    {"quote and backslash typed", std::nullopt, lightDefault, darkDefault, std::string("\"a\\b"), std::string("c\"d\\"),
     "LightGradient=\"\\\"a\\\\b\"\nDarkGradient=c\"d\\\\\n"},
    {"dollar is a ramp character", std::string("LightGradient=#$TESSARINE_VAR\nDarkGradient=$TESSARINE_VAR$\n"),
     "#$TESSARINE_VAR", "$TESSARINE_VAR$", std::nullopt, std::nullopt,
     "LightGradient=#$TESSARINE_VAR\nDarkGradient=$TESSARINE_VAR$\n"},
    {"dollar typed", std::nullopt, lightDefault, darkDefault, std::string("#$HOME"), std::string("${HOME}"),
     "LightGradient=#$HOME\nDarkGradient=${HOME}\n"},
    {"cleared fields saved empty", std::string("LightGradient=abc\nDarkGradient=def\n"), "abc", "def", std::string(""),
     std::string(""), "LightGradient=\nDarkGradient=\n"},
    {"non-ASCII ramp", std::string("LightGradient=\xe2\x96\x91\xe2\x96\x92\nDarkGradient=\xc3\xa9\n"),
     "\xe2\x96\x91\xe2\x96\x92", "\xc3\xa9", std::nullopt, std::nullopt,
     "LightGradient=\xe2\x96\x91\xe2\x96\x92\nDarkGradient=\xc3\xa9\n"},
    {"comments, other keys and groups kept",
     std::string("; Tessarine settings\n"
                 "# written by hand\n"
                 "ShowSaveDialog=True\n"
                 "TextEditor=$TESSARINE_VAR --new-window\n"
                 "LightGradient=.:-=+*#%@\n"
                 "WebBrowser=firefox\n"
                 "DarkGradient=@%#\n"
                 "[Window]\n"
                 "; a group the program does not use\n"
                 "Left=10\n"),
     ".:-=+*#%@", "@%#", std::nullopt, std::nullopt,
     "; Tessarine settings\n"
     "# written by hand\n"
     "ShowSaveDialog=True\n"
     "TextEditor=$TESSARINE_VAR --new-window\n"
     "LightGradient=.:-=+*#%@\n"
     "WebBrowser=firefox\n"
     "DarkGradient=@%#\n"
     "[Window]\n"
     "; a group the program does not use\n"
     "Left=10\n"},
    {"new keys go to the root, before the groups", std::string("TextEditor=ed\n[Window]\nLeft=10\n"), lightDefault,
     darkDefault, std::string("a"), std::nullopt,
     "TextEditor=ed\nLightGradient=a\nDarkGradient=#RP&$\n[Window]\nLeft=10\n"},
};

// The names in a folder, sorted.
std::vector<std::string> entriesOf(const std::string& path)
{
    std::vector<std::string> names;
    wxDir dir(wxString::FromUTF8(path));
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name))
        names.push_back(std::string(name.utf8_str()));
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

class settingsTest : public dialogTest {
protected:
    void SetUp() override
    {
        dialogTest::SetUp();
        // Set, so that an expanding read would visibly change "$TESSARINE_VAR".
        setenv("TESSARINE_VAR", "expanded", 1);
    }
    void TearDown() override
    {
        dialogTest::TearDown();
        unsetenv("TESSARINE_VAR");
    }
};

TEST_F(settingsTest, gradientFieldsAndTheFileWrittenAtClose)
{
    for (const settingsCase& c : settingsCases) {
        SCOPED_TRACE(c.name);
        const std::string config = folder + "/config.ini";
        std::remove(config.c_str());
        if (c.before)
            writeConfig(*c.before);
        log->messages.clear();

        openDialog();
        EXPECT_EQ(text(1041), c.lightShown);
        EXPECT_EQ(text(1040), c.darkShown);
        if (c.lightTyped)
            field(1041)->SetValue(wxString::FromUTF8(*c.lightTyped));
        if (c.darkTyped)
            field(1040)->SetValue(wxString::FromUTF8(*c.darkTyped));
        const std::string lightAtClose = text(1041);
        const std::string darkAtClose = text(1040);
        closeDialog();
        EXPECT_EQ(configText(), c.after);

        // The next start shows what was saved; an empty value gives the default.
        openDialog();
        EXPECT_EQ(text(1041), lightAtClose.empty() ? lightDefault : lightAtClose);
        EXPECT_EQ(text(1040), darkAtClose.empty() ? darkDefault : darkAtClose);
        closeDialog();

        // A first run is normal: nothing to report, in any of these cases.
        EXPECT_TRUE(log->messages.empty()) << log->all();
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"config.ini"}) << "no temporary file left";
    }
}

// At exit only the two gradient lines of the file as it is now change: a key
// added, changed or removed from outside meanwhile stays so; the ramps are
// the dialog's.
TEST_F(settingsTest, editsMadeToTheFileWhileRunningSurviveTheExit)
{
    writeConfig("TextEditor=\nLightGradient=abc\nMaxPixels=100\nDarkGradient=def\n");
    openDialog();
    field(1041)->SetValue("typed");
    writeConfig("TextEditor=gedit\nLightGradient=zzz\nDarkGradient=yyy\nAdded=1\n");
    closeDialog();
    EXPECT_EQ(configText(), "TextEditor=gedit\nLightGradient=typed\nDarkGradient=def\nAdded=1\n");
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

// Now unreadable in full, the file is left as it is now, as at start.
TEST_F(settingsTest, aFileThatCantBeReadInFullAtExitIsLeftAsItIsNow)
{
    writeConfig("LightGradient=abc\n");
    openDialog();
    const std::string broken("LightGradient=a\0b\nAdded=1\n", 25);
    writeConfig(broken);
    closeDialog();
    EXPECT_EQ(configText(), broken);
    EXPECT_NE(log->all().find("was left unchanged"), std::string::npos) << log->all();
}

// A ramp of config.ini with a control character gives way to the built-in one,
// with a warning naming the file, the line and the key.
TEST_F(settingsTest, rampsWithControlCharactersGiveWayToTheBuiltInOnes)
{
    writeConfig("TextEditor=\nLightGradient=a\x1B[2J\nDarkGradient=ok\n");
    openDialog();
    EXPECT_EQ(text(1041), lightDefault);
    EXPECT_EQ(text(1040), "ok");
    EXPECT_NE(log->all().find("'config.ini', line 2: LightGradient holds a control character (^[)"), std::string::npos)
        << log->all();
    closeDialog();
}

// Lines the store cannot use: no toolkit assertion (the test's handler fails
// on one), the gradients still read, and every line comes back on saving.
TEST_F(settingsTest, oddLinesNeitherStopTheStartNorLoseTheGradients)
{
    struct oddCase {
        const char* line;
        bool reported;
    };
    const oddCase cases[] = {
        {"=no key", false},
        {"  =  blank key", false},
        {"no equals sign", true},
        {"[unclosed group", true},
    };
    for (const oddCase& c : cases) {
        SCOPED_TRACE(c.line);
        log->messages.clear();
        writeConfig(std::string("LightGradient=abc\n") + c.line + "\nDarkGradient=def\n");
        openDialog();
        EXPECT_EQ(!log->messages.empty(), c.reported) << log->all();
        EXPECT_EQ(text(1041), "abc");
        EXPECT_EQ(text(1040), "def");
        closeDialog();
        const std::string saved = configText();
        EXPECT_NE(saved.find(std::string("\n") + c.line + "\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("LightGradient=abc\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("DarkGradient=def\n"), std::string::npos) << saved;
    }
}

// config.ini is a directory: it cannot be read at start nor replaced at exit.
TEST_F(settingsTest, unreadableAndUnwritableSettingsAreReportedAndKept)
{
    const std::string config = folder + "/config.ini";
    ASSERT_EQ(mkdir(config.c_str(), 0755), 0);
    writeFileBytes(config + "/inside", "kept");

    openDialog();
    EXPECT_FALSE(log->messages.empty()) << "an unreadable config.ini goes unreported";
    EXPECT_NE(log->all().find("config.ini"), std::string::npos) << log->all();
    EXPECT_EQ(text(1041), lightDefault);
    EXPECT_EQ(text(1040), darkDefault);

    log->messages.clear();
    closeDialog();
    EXPECT_FALSE(log->messages.empty()) << "a failed save goes unreported";
    EXPECT_TRUE(isDirectory(config));
    EXPECT_EQ(readFileBytes(config + "/inside"), "kept");
    EXPECT_EQ(entriesOf(config), std::vector<std::string>{"inside"});
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"config.ini"})
        << "left behind: " << joined(entriesOf(folder));
}

// A save over an existing file replaces it whole: the lines it keeps and the
// new gradients, nothing of the old values.
TEST_F(settingsTest, aSaveReplacesTheOldFileWhole)
{
    writeConfig(std::string(10000, ';') + "\nLightGradient=old\n");
    appSettings store;
    store.load("config.ini");
    store.setGradients("new", "dark");
    std::optional<settingsNotice> refused;
    EXPECT_TRUE(store.save("config.ini", refused));
    EXPECT_FALSE(refused);
    EXPECT_EQ(configText(), std::string(10000, ';') + "\nLightGradient=new\nDarkGradient=dark\n");
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"config.ini"});
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

// config.ini as users really keep it, through the whole dialog: the exact bytes
// after its exit. A file read in full gets only its gradient lines rewritten;
// one that could not be read in full is left byte for byte as it was.
TEST_F(settingsTest, realSettingsFilesSurviveTheDialogsExit)
{
    const std::string kept = "; r\xe9glages \xe9"
                             "crits \xe0 la main\n"
                             "TextEditor=mousepad\nWebBrowser=firefox --new-window\nShowSaveDialog=True\n"
                             "LightGradient=abc\nDarkGradient=def\n";
    const struct {
        const char* name;
        std::string before;
        std::string after; // empty: the file must stay as it was
        bool reported;
    } cases[] = {
        {"a Latin-1 comment", kept, std::string(kept).replace(kept.find("abc"), 3, "xyz"), false},
        {"a NUL byte in a value", std::string("TextEditor=mouse\0pad\nLightGradient=abc\nDarkGradient=def\n", 56), "",
         true},
        {"a line too long", "Note=" + std::string(600 * 1024, 'n') + "\nLightGradient=abc\n", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->messages.clear();
        writeConfig(c.before);
        openDialog();
        EXPECT_EQ(!log->messages.empty(), c.reported) << log->all();
        EXPECT_EQ(text(1041), "abc");
        control<wxTextCtrl>(1041)->SetValue("xyz");
        closeDialog();
        EXPECT_EQ(configText(), c.after.empty() ? c.before : c.after);
        if (c.reported) {
            EXPECT_NE(log->all().find("left unchanged"), std::string::npos) << log->all();
        }
    }
}

// A save at exit that cannot be written (the linked file's folder went away
// meanwhile) is reported once, naming the link and where it leads.
TEST_F(settingsTest, aSaveThatCantBeWrittenAtExitIsReportedOnce)
{
    const std::string dotfiles = folder + "/dotfiles";
    ASSERT_EQ(mkdir(dotfiles.c_str(), 0755), 0);
    writeFileBytes(dotfiles + "/tessarine.ini", "LightGradient=abc\n");
    ASSERT_EQ(symlink("dotfiles/tessarine.ini", (folder + "/config.ini").c_str()), 0);
    openDialog();
    ASSERT_EQ(unlink((dotfiles + "/tessarine.ini").c_str()), 0);
    ASSERT_EQ(rmdir(dotfiles.c_str()), 0);
    log->messages.clear();
    closeDialog();
    ASSERT_EQ(log->messages.size(), 1u) << log->all();
    EXPECT_NE(log->all().find("Can't write the file 'config.ini' (a link to '"), std::string::npos) << log->all();
    EXPECT_NE(log->all().find("dotfiles/tessarine.ini') (No such file or directory); nothing was changed there."),
              std::string::npos)
        << log->all();
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"config.ini"});
}

// A config.ini kept elsewhere and linked in: the link stays, its target gets
// the new gradients and keeps its mode.
TEST_F(settingsTest, aLinkedSettingsFileIsSavedToItsTarget)
{
    const std::string dotfiles = folder + "/dotfiles";
    ASSERT_EQ(mkdir(dotfiles.c_str(), 0755), 0);
    writeFileBytes(dotfiles + "/tessarine.ini", "LightGradient=abc\nDarkGradient=def\n");
    ASSERT_EQ(chmod((dotfiles + "/tessarine.ini").c_str(), 0600), 0);
    ASSERT_EQ(symlink("dotfiles/tessarine.ini", (folder + "/config.ini").c_str()), 0);
    openDialog();
    control<wxTextCtrl>(1041)->SetValue("xyz");
    closeDialog();
    struct stat link {
    }, target{};
    ASSERT_EQ(lstat((folder + "/config.ini").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    ASSERT_EQ(stat((dotfiles + "/tessarine.ini").c_str(), &target), 0);
    EXPECT_EQ(target.st_mode & 07777, 0600u);
    EXPECT_EQ(readFileBytes(dotfiles + "/tessarine.ini"), "LightGradient=xyz\nDarkGradient=def\n");
    EXPECT_TRUE(log->messages.empty()) << log->all();
}
