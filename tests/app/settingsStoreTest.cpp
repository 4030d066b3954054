// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store over a real config.ini: what each key reads as, the exact
// bytes a save leaves, files that are refused at once, and a comparison with
// the toolkit's own INI store on the files it handles well.
#include "testProcessGuard.h"
#include "app/appSettings.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A marker the tables pass as file contents to mean "no config.ini at all"; loaded() compares
// against it and then writes nothing.
const std::string noFile = "\x01(no file)";

struct logged {
    wxLogLevel level;
    std::string text;
};

// Replaces the active log target for the fixture's lifetime, so every message is kept for
// inspection instead of being shown.
class logCollector : public wxLog {
public:
    std::vector<logged> records;

    // All records joined with line ends, used as the failure text when a log check fails.
    std::string all() const
    {
        std::string text;
        for (const logged& record : records)
            text += record.text + "\n";
        return text;
    }

protected:
    // Keeps the level and the UTF-8 text; the record info (time, source) is dropped.
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        records.push_back({level, std::string(message.utf8_str())});
    }
};

// Read in binary so CR LF and Latin-1 bytes compare exactly; a file that cannot be opened reads as
// an empty string.
std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates and writes in binary, so the file holds exactly these bytes.
void putBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

// Keeps absence apart from an empty value, since a key set to "" and a missing key are expected to
// differ.
std::optional<std::string> utf8(const std::optional<wxString>& text)
{
    if (!text)
        return std::nullopt;
    return utf8(*text);
}

wxString fromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

// nullopt when the toolkit has no such key, matching the optional getters of appSettings.
std::optional<wxString> valueIn(const wxFileConfig& store, const char* key)
{
    wxString value;
    if (!store.Read(key, &value))
        return std::nullopt;
    return value;
}

// Sorted so it can be compared with a fixed list; used to prove a save left no other file in the
// folder.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class settingsStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the template in place, so it is given the string's own writable buffer
        // and the result is taken from it.
        std::string patternPattern = scratchPattern("tessarine-settings-");
        char* pattern = patternPattern.data();
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        config = folder / "config.ini";
        // Keeps the previous target so TearDown can put it back.
        previousLog = wxLog::SetActiveTarget(&log);
        // Lets the tables check which values have $TESSARINE_VAR expanded; $TESSARINE_UNSET_VAR is
        // left unset on purpose.
        setenv("TESSARINE_VAR", "expanded", 1);
    }
    void TearDown() override
    {
        unsetenv("TESSARINE_VAR");
        wxLog::SetActiveTarget(previousLog);
        fs::remove_all(folder);
    }

    // The store as loaded from `bytes` (noFile: none).
    appSettings loaded(const std::string& bytes)
    {
        // Writes only real contents; with noFile the caller must already have removed or shaped
        // config.ini itself.
        if (bytes != noFile)
            putBytes(config, bytes);
        appSettings settings;
        settings.load(configName());
        // Each load notice becomes exactly one log record, errors at wxLOG_Error and others at
        // wxLOG_Warning, so the tests need only look at the log.
        for (const settingsNotice& notice : settings.notices())
            wxLogGeneric(notice.isError() ? wxLOG_Error : wxLOG_Warning, "%s",
                         describeSettingsNotice(notice, configName()));
        return settings;
    }
    // Saves as the dialog does at its close: a refusal logged as an error.
    static bool saved(const appSettings& settings, const wxString& path)
    {
        std::optional<settingsNotice> refused;
        const bool done = settings.save(path, refused);
        // Logs only a refusal that came with a failed save; a false return with no notice logs
        // nothing.
        if (refused && !done)
            wxLogError("%s", describeSettingsNotice(*refused, path));
        return done;
    }
    wxString configName() const { return wxString(config.string()); }

    // Whether every message names the file and one of them says `words`.
    bool logSays(const std::string& words) const
    {
        bool found = false;
        for (const logged& record : log.records) {
            // One message without the file's path fails the whole check at once, so every record
            // must name config.ini; an empty log also gives false.
            if (record.text.find(config.string()) == std::string::npos)
                return false;
            found = found || record.text.find(words) != std::string::npos;
        }
        return found;
    }

    fs::path folder;
    fs::path config;
    logCollector log;
    wxLog* previousLog = nullptr;
};

TEST_F(settingsStoreTest, eachKeyReadsAsStoredOrAsItsDefault)
{
    struct row {
        const char* name;
        std::string file;
        std::string light;
        std::string dark;
        std::optional<std::string> editor;
        std::optional<std::string> browser;
        bool saveDialog;
        std::uint64_t maxPixels;
        const char* warning; // nullptr: nothing logged
    };
    // 2^28, the limit the MaxPixels warning says stays in force.
    const std::uint64_t standard = 268435456;
    // Rows worth noting: an empty editor reads as "" rather than absent; TextEditor has
    // $TESSARINE_VAR expanded, while an unset variable is kept as written and gradients are never
    // expanded; lowercase "true" leaves ShowSaveDialog off; keys match in any case but only before
    // the first group; a lone Latin-1 byte reads as its character while valid UTF-8 stays as it
    // is; 99999999999 is clamped to 2147483647 without a warning.
    const row cases[] = {
        {"no file", noFile, "*+~-. ", "#RP&$", std::nullopt, std::nullopt, false, standard, nullptr},
        {"empty file", "", "*+~-. ", "#RP&$", std::nullopt, std::nullopt, false, standard, nullptr},
        {"empty values", "LightGradient=\nDarkGradient=\nTextEditor=\nWebBrowser=  \t\nShowSaveDialog=\n", "*+~-. ",
         "#RP&$", "", "", false, standard, nullptr},
        {"every key",
         "ShowSaveDialog=True\nTextEditor=$TESSARINE_VAR --new-window\nWebBrowser=$TESSARINE_UNSET_VAR\n"
         "LightGradient=#$TESSARINE_VAR\nDarkGradient=\" ab\"\nMaxPixels=1000\n",
         "#$TESSARINE_VAR", " ab", "expanded --new-window", "$TESSARINE_UNSET_VAR", true, 1000, nullptr},
        {"trailing blanks are part of a ramp", "LightGradient=ab \nDarkGradient=cd \n", "ab ", "cd ", std::nullopt,
         std::nullopt, false, standard, nullptr},
        {"a ramp with a control character gives way to the built-in one", "LightGradient=ab\nDarkGradient=cd\t\n", "ab",
         "#RP&$", std::nullopt, std::nullopt, false, standard,
         "line 2: DarkGradient holds a control character (^I); the built-in ramp is used"},
        {"an escaped line break is a control character too", "LightGradient=a\\nb\n", "*+~-. ", "#RP&$", std::nullopt,
         std::nullopt, false, standard, "line 1: LightGradient holds a control character (^J)"},
        {"ShowSaveDialog is exactly True", "ShowSaveDialog=true\n", "*+~-. ", "#RP&$", std::nullopt, std::nullopt,
         false, standard, nullptr},
        {"keys in any case, in the root only", "lightgradient=abc\n[Window]\nDarkGradient=def\nTextEditor=ed\n", "abc",
         "#RP&$", std::nullopt, std::nullopt, false, standard, nullptr},
        {"Latin-1 beside UTF-8", "; caf\xe9\nTextEditor=\351dit\nLightGradient=\xe2\x96\x91\nDarkGradient=\xe9\n",
         "\xe2\x96\x91", "\xc3\xa9", "\303\251dit", std::nullopt, false, standard, nullptr},
        {"MaxPixels with blanks and a unit", "MaxPixels=  5000 px\n", "*+~-. ", "#RP&$", std::nullopt, std::nullopt,
         false, 5000, nullptr},
        {"MaxPixels beyond 32 bits", "MaxPixels=99999999999\n", "*+~-. ", "#RP&$", std::nullopt, std::nullopt, false,
         2147483647, nullptr},
        {"MaxPixels zero", "A=1\nMaxPixels=0\n", "*+~-. ", "#RP&$", std::nullopt, std::nullopt, false, standard,
         "line 2: MaxPixels '0'"},
        {"MaxPixels negative", "MaxPixels=-5\n", "*+~-. ", "#RP&$", std::nullopt, std::nullopt, false, standard,
         "MaxPixels '-5' is not a whole number above 0; the limit stays at 268435456 pixels"},
        {"MaxPixels empty", "MaxPixels=\n", "*+~-. ", "#RP&$", std::nullopt, std::nullopt, false, standard,
         "MaxPixels ''"},
        {"a line without '='", "LightGradient=abc\nno equals sign\n", "abc", "#RP&$", std::nullopt, std::nullopt, false,
         standard, "line 2: '=' expected"},
        {"an unclosed group", "[Window\nLightGradient=abc\n", "abc", "#RP&$", std::nullopt, std::nullopt, false,
         standard, "line 1: the group name has no closing ']'"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so the noFile row finds nothing left by the row before it.
        fs::remove(config);
        log.records.clear();
        const appSettings settings = loaded(c.file);
        EXPECT_EQ(utf8(settings.lightGradient()), c.light);
        EXPECT_EQ(utf8(settings.darkGradient()), c.dark);
        EXPECT_EQ(utf8(settings.textEditor()), c.editor);
        EXPECT_EQ(utf8(settings.webBrowser()), c.browser);
        EXPECT_EQ(settings.showSaveDialog(), c.saveDialog);
        EXPECT_EQ(settings.maxPixels(), c.maxPixels);
        // Stays true even when a value is rejected with a warning, so a bad value alone never
        // blocks a later save.
        EXPECT_TRUE(settings.readInFull());
        if (c.warning) {
            // Exactly one record, at warning level, and it must name the file and hold the row's
            // words.
            ASSERT_EQ(log.records.size(), 1u) << log.all();
            EXPECT_EQ(log.records[0].level, wxLOG_Warning);
            EXPECT_TRUE(logSays(c.warning)) << log.all();
        } else {
            EXPECT_TRUE(log.records.empty()) << log.all();
        }
    }
}

// The file before the start and after the exit of a session that leaves the
// gradient fields at `light` and `dark`.
TEST_F(settingsStoreTest, aSaveWritesTheGradientsAndKeepsEveryOtherByte)
{
    struct row {
        const char* name;
        std::string before;
        std::string light;
        std::string dark;
        std::string after;
    };
    // A Latin-1 comment, the other keys and a group with its own key, none of which a gradient
    // save may change.
    const std::string userFile = "; Einstellungen f\xfcr Tessarine\n"
                                 "ShowSaveDialog=True\n"
                                 "TextEditor=mousepad\n"
                                 "WebBrowser=firefox\n"
                                 "LightGradient=abc\n"
                                 "DarkGradient=def\n"
                                 "[Window]\n"
                                 "Left=10\n";
    // From the rows: an unchanged value keeps its original bytes, spacing and quotes even if
    // Latin-1, while a changed one is written as UTF-8; new lines take the file's CR LF; gradients
    // that are missing go right after the last key line of the root; values with leading blanks,
    // quotes or backslashes are quoted and escaped.
    const row cases[] = {
        {"first run", noFile, "*+~-. ", "#RP&$", "LightGradient=*+~-. \nDarkGradient=#RP&$\n"},
        {"Latin-1 comment kept", userFile, "xyz", "def",
         "; Einstellungen f\xfcr Tessarine\nShowSaveDialog=True\nTextEditor=mousepad\nWebBrowser=firefox\n"
         "LightGradient=xyz\nDarkGradient=def\n[Window]\nLeft=10\n"},
        {"unchanged Latin-1 ramp kept byte for byte", "LightGradient=caf\xe9\nDarkGradient=\xb0\xb1\n", "caf\xc3\xa9",
         "\xc2\xb0\xc2\xb1", "LightGradient=caf\xe9\nDarkGradient=\xb0\xb1\n"},
        {"changed Latin-1 ramp written as UTF-8", "LightGradient=caf\xe9\n", "caf\xc3\xa9!", "#RP&$",
         "LightGradient=caf\xc3\xa9!\nDarkGradient=#RP&$\n"},
        {"an unchanged line keeps its spelling", "LightGradient = \"abc\"\nDarkGradient=def\n", "abc", "",
         "LightGradient = \"abc\"\nDarkGradient=\n"},
        {"CR LF and blank lines kept", "; c\r\n\r\nLightGradient=a\r\n", "b", "c",
         "; c\r\n\r\nLightGradient=b\r\nDarkGradient=c\r\n"},
        {"a line without '=' kept", "A=1\nno equals sign\n", " x", "\"y\\",
         "A=1\nLightGradient=\" x\"\nDarkGradient=\"\\\"y\\\\\"\nno equals sign\n"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(config);
        appSettings settings = loaded(c.before);
        settings.setGradients(fromUtf8(c.light), fromUtf8(c.dark));
        EXPECT_TRUE(saved(settings, configName()));
        EXPECT_EQ(bytesOf(config), c.after);
        // A save may go through a temporary file, but only config.ini may be left in the folder.
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"config.ini"}) << "a temporary file was left";
        // The next start reads what was saved.
        const appSettings next = loaded(c.after);
        EXPECT_EQ(utf8(next.lightGradient()), c.light.empty() ? "*+~-. " : c.light);
        EXPECT_EQ(utf8(next.darkGradient()), c.dark.empty() ? "#RP&$" : c.dark);
    }
}

// A line that cannot be read: the rest is used, one error names the file, the
// line and the cause, and the file is not touched at exit.
TEST_F(settingsStoreTest, aFileWithAnUnreadableLineIsUsedButNeverOverwritten)
{
    struct row {
        const char* name;
        std::string file;
        const char* cause;
    };
    // One byte longer than iniText::maxLineBytes, the size the expected message gives as 524288.
    const std::string longLine(iniText::maxLineBytes + 1, ';');
    const row cases[] = {
        {"NUL in a value", "TextEditor=ed\nLightGradient=a\0b\nWebBrowser=br\nDarkGradient=\xe9\n"s,
         "line 2 holds a NUL byte"},
        {"line too long", "TextEditor=ed\n" + longLine + "\nWebBrowser=br\nDarkGradient=\xe9\n",
         "line 2 is longer than 524288 bytes"},
        {"two NUL lines", "TextEditor=ed\nLightGradient=\0\nWebBrowser=br\nA=\0\nDarkGradient=\xe9\n"s,
         "line 2 holds a NUL byte"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        log.records.clear();
        appSettings settings = loaded(c.file);
        EXPECT_FALSE(settings.readInFull());
        ASSERT_EQ(log.records.size(), 1u) << log.all();
        EXPECT_EQ(log.records[0].level, wxLOG_Error);
        EXPECT_TRUE(logSays(c.cause)) << log.all();
        EXPECT_EQ(utf8(settings.textEditor()), std::optional<std::string>("ed"));
        EXPECT_EQ(utf8(settings.webBrowser()), std::optional<std::string>("br"));
        EXPECT_EQ(utf8(settings.lightGradient()), "*+~-. ");
        EXPECT_EQ(utf8(settings.darkGradient()), "\xc3\xa9");

        log.records.clear();
        settings.setGradients("new", "new");
        // The save is refused and logs why, and the file keeps every byte it had.
        EXPECT_FALSE(saved(settings, configName()));
        EXPECT_TRUE(logSays("was left unchanged, because it could not be read in full")) << log.all();
        EXPECT_EQ(bytesOf(config), c.file);
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"config.ini"});
    }
}

// Files that are not ordinary settings files: refused before anything is
// read (a FIFO would block, /dev/zero never ends), and left as they are.
TEST_F(settingsStoreTest, filesThatAreNoSettingsFileAreRefusedAtOnceAndKept)
{
    struct row {
        const char* name;
        void (*make)(const fs::path& config);
        const char* cause;
    };
    // The /dev/zero link is refused as not regular, so its target's type decides; the file over 1
    // MiB is 18 + 2^20 bytes; the self-link makes config.ini point at its own name.
    const row cases[] = {
        {"FIFO", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, "is not a regular file"},
        {"folder", [](const fs::path& path) { fs::create_directory(path); }, "is not a regular file"},
        {"link to /dev/zero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); },
         "is not a regular file"},
        {"larger than 1 MiB",
         [](const fs::path& path) { putBytes(path, "LightGradient=abc\n" + std::string(1 << 20, ';')); },
         "is larger than 1 MiB"},
        {"a loop of links", [](const fs::path& path) { fs::create_symlink(path.filename(), path); },
         "cannot be read ("},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all because the row before may have left a folder under this name.
        fs::remove_all(config);
        log.records.clear();
        c.make(config);
        // symlink_status looks at config.ini itself, so a link is compared as a link rather than
        // as what it leads to.
        const fs::file_status before = fs::symlink_status(config);
        // Only regular files are read here; reading the FIFO would block and /dev/zero would never
        // end.
        const std::string bytesBefore = fs::is_regular_file(before) ? bytesOf(config) : "";

        // noFile so loaded() does not overwrite what make just built.
        appSettings settings = loaded(noFile);
        EXPECT_FALSE(settings.readInFull());
        ASSERT_EQ(log.records.size(), 1u) << log.all();
        EXPECT_TRUE(logSays(c.cause)) << log.all();
        EXPECT_EQ(utf8(settings.lightGradient()), "*+~-. ");
        EXPECT_EQ(settings.textEditor(), std::nullopt);

        log.records.clear();
        settings.setGradients("new", "new");
        EXPECT_FALSE(saved(settings, configName()));
        EXPECT_TRUE(logSays("was left unchanged")) << log.all();
        // The entry keeps its type after the refused save: a link, FIFO or folder is not replaced
        // by a regular file.
        EXPECT_EQ(fs::symlink_status(config).type(), before.type());
        if (fs::is_regular_file(before)) {
            EXPECT_EQ(bytesOf(config), bytesBefore);
        }
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"config.ini"});
    }
}

// As another user (nobody, 65534), through setpriv: only root can.
bool asNobody(const std::string& script, const fs::path& path, const std::string& text = "")
{
    // setpriv switches the real and effective user and group to 65534 and drops supplementary
    // groups before running the script with sh -c; the path and text are passed as $1 and $2. Only
    // an exit status of 0 counts as success.
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '" + script + "' sh '" +
                                path.string() + "' '" + text + "'";
    return std::system(command.c_str()) == 0;
}

// A settings file that someone else may have put where this program reads
// it runs nothing and takes nothing back: one error, the defaults, no save.
TEST_F(settingsStoreTest, settingsSomeoneElseMayHavePlantedAreNeitherUsedNorWritten)
{
    // Holds an editor command that would create a file named ran in the scratch folder if it were
    // ever run, and a LightGradient of abc that shows whether the values were taken.
    const std::string planted = "TextEditor=touch " + (folder / "ran").string() + "\nLightGradient=abc\n";
    struct row {
        const char* name;
        bool needsAnotherUser;
        std::function<void(const fs::path& config)> make;
        const char* cause; // null: used as ours
    };
    const row cases[] = {
        {"another user's file in a sticky folder", true,
         [&](const fs::path& path) {
             // World-writable with the sticky bit, so user 65534 can create the file there but
             // cannot remove ours.
             fs::permissions(path.parent_path(), fs::perms::all | fs::perms::sticky_bit);
             ASSERT_TRUE(asNobody("printf %s \"$2\" > \"$1\"", path, planted));
         },
         "belongs to another user (user ID 65534)"},
        {"another user's link to our own file", true,
         [&](const fs::path& path) {
             fs::permissions(path.parent_path(), fs::perms::all | fs::perms::sticky_bit);
             putBytes(path.parent_path() / "ours.ini", planted);
             // The link belongs to user 65534 although its target is our own file; the expected
             // refusal shows the owner of the link itself is checked.
             ASSERT_TRUE(asNobody("ln -s ours.ini \"$1\"", path));
         },
         "belongs to another user (user ID 65534)"},
        {"our own file in a folder anyone may change", false,
         [&](const fs::path& path) {
             putBytes(path, planted);
             // Open to every user without the sticky bit, so anyone could replace the file; the
             // file is refused even though we own it.
             fs::permissions(path.parent_path(), fs::perms::all);
         },
         "lies in a folder that any user may change"},
        {"our own file in a sticky folder", false,
         [&](const fs::path& path) {
             putBytes(path, planted);
             // Sticky and ours: nobody else can replace it, so it is used with no message.
             fs::permissions(path.parent_path(), fs::perms::all | fs::perms::sticky_bit);
         },
         nullptr},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        // Only root can switch to another user, so these rows are skipped for anyone else.
        if (c.needsAnotherUser && geteuid() != 0)
            continue; // no second user to plant the file
        // Empties the folder and makes it owner-only again, so a file, link or open mode from the
        // row before cannot carry over.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            fs::remove(entry.path());
        fs::permissions(folder, fs::perms::owner_all);
        log.records.clear();
        c.make(config);
        // For the link row this follows the link and reads ours.ini.
        const std::string before = bytesOf(config);

        appSettings settings = loaded(noFile);
        if (!c.cause) {
            EXPECT_TRUE(log.records.empty()) << log.all();
            EXPECT_EQ(utf8(settings.lightGradient()), "abc");
            continue;
        }
        ASSERT_EQ(log.records.size(), 1u) << log.all();
        EXPECT_TRUE(logSays(c.cause)) << log.all();
        EXPECT_EQ(log.records[0].level, wxLOG_Error);
        EXPECT_EQ(utf8(settings.lightGradient()), "*+~-. ");
        EXPECT_EQ(settings.textEditor(), std::nullopt);

        log.records.clear();
        settings.setGradients("new", "new");
        EXPECT_FALSE(saved(settings, configName()));
        // The refusal was reported at load; the save fails without a notice, so saved() logs
        // nothing more.
        EXPECT_TRUE(log.records.empty()) << "said once, at load: " << log.all();
        EXPECT_EQ(bytesOf(config), before);
    }
    // Leaves the folder owner-only after the last row widened its mode.
    fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(settingsStoreTest, aFileOfExactly1MiBIsRead)
{
    std::string file = "LightGradient=abc\n";
    // Each filler line adds at most 1000 semicolons and a line end; once 1001 or fewer bytes
    // remain, the min with remaining - 1 makes the last line end exactly at 2^20.
    while (file.size() < (1 << 20))
        file += std::string(std::min<std::size_t>(1000, (1 << 20) - file.size() - 1), ';') + "\n";
    ASSERT_EQ(file.size(), 1u << 20);
    const appSettings settings = loaded(file);
    EXPECT_TRUE(settings.readInFull());
    EXPECT_EQ(utf8(settings.lightGradient()), "abc");
    EXPECT_TRUE(log.records.empty()) << log.all();
}

TEST_F(settingsStoreTest, aFailedSaveIsReportedAndLeavesNothingBehind)
{
    putBytes(folder / "plain", "a regular file");
    fs::create_directory(folder / "taken");
    // A parent that is a regular file, a parent that does not exist, and a target that is itself a
    // folder.
    const fs::path targets[] = {folder / "plain" / "config.ini", folder / "missing" / "config.ini", folder / "taken"};
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.string());
        log.records.clear();
        // Never loaded, so nothing read earlier affects whether the save may go ahead.
        appSettings settings;
        settings.setGradients("a", "b");
        EXPECT_FALSE(saved(settings, wxString(target.string())));
        ASSERT_EQ(log.records.size(), 1u) << log.all();
        EXPECT_NE(log.all().find(target.string()), std::string::npos) << log.all();
        EXPECT_EQ(bytesOf(folder / "plain"), "a regular file");
        // The folder in the way stays empty and the regular file keeps its bytes: a failed save
        // writes nothing anywhere.
        EXPECT_TRUE(fs::is_empty(folder / "taken"));
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"plain", "taken"}));
    }
}

// On the files the toolkit's INI store handles well (UTF-8, LF line ends, no
// blank lines), the store reads the same values and a save writes the same
// bytes, so that files of earlier versions read and save as they always did.
TEST_F(settingsStoreTest, ordinaryFilesReadAndSaveAsWithTheToolkitsStore)
{
    struct row {
        const char* name;
        std::string file;
        std::string light; // set before saving
        std::string dark;
    };
    const row cases[] = {
        {"first run", "", "*+~-. ", "#RP&$"},
        {"a whole-program session",
         "; Settings of a whole-program test run. Comments, other keys and groups\n"
         "; must come back unchanged when the program rewrites this file at exit.\n"
         "ShowSaveDialog=true\nTextEditor=./recordViewer.sh text \"two words\"\nWebBrowser=./recordViewer.sh page\n"
         "[Elsewhere]\nUnrelated=kept as written\n",
         "ab ", "XY\xe2\x96\x93"},
        {"everything kept",
         "; Tessarine settings\n# by hand\nShowSaveDialog=True\nTextEditor=$TESSARINE_VAR -n\n"
         "LightGradient=.:-=+*#%@\nWebBrowser=firefox\nDarkGradient=@%#\n[Window]\n; unused\nLeft=10\n",
         ".:-=+*#%@", "@%#"},
        {"quoted and escaped", "LightGradient=\" ab\"\nDarkGradient=c\"d\\\\\n", "\"a\\b", "\t x\ny\r"},
        {"unchanged with blanks around", "  LightGradient =  abc\nDarkGradient\t=\t\"q\"\n", "abc", "q"},
        {"odd quotes and escapes", "LightGradient=\"ab\"cd\"\nDarkGradient=\\a\\q\\\\x\\\n", "abcd", "new"},
        {"cleared", "LightGradient=abc\nDarkGradient=def\n", "", ""},
        {"case and duplicates", "lightgradient=a\nX=1\nLIGHTGRADIENT=b\nDARKgradient=c\n", "z", "c"},
        {"groups", "; c\n[G]\nLightGradient=g\n[]\nA=1\n[H/..]\nDarkGradient=d\n", "l", "m"},
        {"comments only", "; a\n# b\n", "l", "m"},
        {"keys only in groups", "; c\n[G]\nx=1\n[]\n; d\n", "l", "m"},
        {"lines without a key", "=x\n  =  blank\nno equals\n[unclosed\n", "l", "m"},
        {"no final line end", "A=1\nLightGradient=x", "y", "z"},
        {"a key with a backslash", "Light\\Gradient=x\nDark\\ Gradient=w\n", "n", "m"},
        {"a leading ideographic space", "", "\xe3\x80\x80x", "\xc2\xa0y"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        log.records.clear();
        // The toolkit store reads the same bytes from memory, so config.ini is left to appSettings
        // alone.
        wxMemoryInputStream in(c.file.data(), c.file.size());
        // A line with an empty key trips one of the toolkit's assertions.
        const wxAssertHandler_t previousHandler = wxSetAssertHandler(nullptr);
        wxFileConfig toolkit(in, wxConvUTF8);
        wxSetAssertHandler(previousHandler);
        appSettings settings = loaded(c.file);

        // Read as the dialog read them: the gradients verbatim, the rest expanded.
        toolkit.SetExpandEnvVars(false);
        const wxString light = valueIn(toolkit, "LightGradient").value_or("");
        const wxString dark = valueIn(toolkit, "DarkGradient").value_or("");
        toolkit.SetExpandEnvVars(true);
        EXPECT_EQ(settings.lightGradient(), light.empty() ? "*+~-. " : light);
        EXPECT_EQ(settings.darkGradient(), dark.empty() ? "#RP&$" : dark);
        EXPECT_EQ(settings.textEditor(), valueIn(toolkit, "TextEditor"));
        EXPECT_EQ(settings.webBrowser(), valueIn(toolkit, "WebBrowser"));
        // Only the exact text "True" counts as on.
        EXPECT_EQ(settings.showSaveDialog(), valueIn(toolkit, "ShowSaveDialog") == wxString("True"));

        settings.setGradients(fromUtf8(c.light), fromUtf8(c.dark));
        ASSERT_TRUE(saved(settings, configName()));
        // Both stores are given the same two values, then the toolkit's saved bytes are copied out
        // and must equal the file appSettings wrote.
        toolkit.Write("LightGradient", fromUtf8(c.light));
        toolkit.Write("DarkGradient", fromUtf8(c.dark));
        wxMemoryOutputStream out;
        ASSERT_TRUE(toolkit.Save(out, wxConvUTF8));
        std::string expected(out.GetLength(), '\0');
        out.CopyTo(expected.data(), expected.size());
        EXPECT_EQ(bytesOf(config), expected);
    }
}

} // namespace
