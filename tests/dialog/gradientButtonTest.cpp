// SPDX-License-Identifier: GPL-3.0-or-later
// The Open Gradient button driven for real through the shared file dialog:
// what lands in the two ramp fields, what Cancel and a missing file leave
// alone, and ramps loaded from files carried through a conversion and a
// restart.
#include "conversionTestSupport.h"

// Named, not anonymous: the dialog tests are compiled in batches, and the
// colours here must not meet the other files' colours of the same names.
namespace gradientButton {

using namespace conversionIds;

const rgb black{0, 0, 0};
const rgb white{255, 255, 255};
rgb grey(unsigned char v) { return {v, v, v}; }

class gradientButtonTest : public conversionTest {
protected:
    void openQuietDialog()
    {
        // An empty TextEditor entry, written before the dialog opens as writeConfig requires.
        writeConfig("TextEditor=\n");
        openDialog();
    }
    void openGradient(const std::string& path)
    {
        // FromUTF8 keeps non-ASCII and spaced names intact when answering the dialog.
        wxTEST_DIALOG(click(openGradientButton), wxExpectModal<wxFileDialog>(wxString::FromUTF8(path)));
    }
    // An empty path with wxID_CANCEL is what pressing Cancel returns.
    void cancelGradient() { wxTEST_DIALOG(click(openGradientButton), wxExpectModal<wxFileDialog>("", wxID_CANCEL)); }
    std::string convertToText()
    {
        clickWithoutDialogs(convertPlainText);
        // Reads back the plain-text output file that the conversion wrote.
        return readFileBytes(tempText());
    }
};

TEST_F(gradientButtonTest, fileFillsBothFields)
{
    openQuietDialog();
    const struct {
        const char* what;
        std::string bytes;
        const char* light;
        const char* dark;
    } cases[] = {
        {"LF line ends", "#GRADIENT_FILE\n.:-=  \n@%#", ".:-=  ", "@%#"},
        {"CR LF line ends", "#GRADIENT_FILE\r\n.:-=  \r\n@%#", ".:-=  ", "@%#"},
        {"CR line ends", "#GRADIENT_FILE\r.:-=  \r@%#\r", ".:-=  ", "@%#"},
        {"final line end", "#GRADIENT_FILE\n.:-=  \n@%#\n", ".:-=  ", "@%#"},
        {"byte-order mark, CR LF and final line end", "\xEF\xBB\xBF#GRADIENT_FILE\r\n.:-=  \r\n@%#\r\n",
         ".:-=  ", "@%#"},
        {"no marker", "#gradient_file", "*", "#gradient_file"},
    };
    // Every line-end style, with or without a final line end or byte-order mark, must give the
    // same two fields. A file without the marker line puts "*" in the light field and its whole
    // text in the dark field.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fields are reset for each case, so a load that changes nothing fails here instead of
        // passing on the previous case's values.
        setRamps("old light", "old dark");
        const std::string path = folder + "/ramps.txt";
        writeFileBytes(path, c.bytes);
        openGradient(path);
        EXPECT_EQ(text(lightGradient), c.light);
        EXPECT_EQ(text(darkGradient), c.dark);
    }
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(gradientButtonTest, pictureFileGivesItsTextUpToTheFirstNul)
{
    openQuietDialog();
    const std::string path = folder + "/picture.bmp";
    ASSERT_TRUE(uniformPicture(1, 1, white).SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_BMP));
    const std::string bytes = readFileBytes(path);
    // The explicit length of 2 is needed because the literal starts with a NUL; without it the set
    // would be empty. If neither byte occurs, npos keeps the whole file.
    const std::string expected = bytes.substr(0, bytes.find_first_of(std::string("\0\x1a", 2)));
    // These guards make sure the expectation is printable text that a field can show before the
    // load is judged against it.
    ASSERT_EQ(expected.substr(0, 2), "BM");
    for (char c : expected)
        ASSERT_TRUE(c >= 0x20 && c < 0x7f) << "the header took an unexpected shape";

    openGradient(path);
    EXPECT_EQ(text(lightGradient), "*");
    EXPECT_EQ(text(darkGradient), expected);
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(gradientButtonTest, cancelKeepsTheFieldsWhateverTheDialogLastHeld)
{
    openQuietDialog();
    const std::string ramps = folder + "/ramps.txt";
    writeFileBytes(ramps, "#GRADIENT_FILE\nab\ncd");
    // After this load the shared dialog remembers the ramps file; a later Cancel must not reload
    // it.
    openGradient(ramps);
    setRamps("typed light", "typed dark");
    cancelGradient();
    EXPECT_EQ(text(lightGradient), "typed light");
    EXPECT_EQ(text(darkGradient), "typed dark");

    // The shared dialog now remembers a picture.
    loadPicture(uniformPicture(2, 2, white));
    // Cancel again, now that the shared dialog last held a picture rather than a ramps file.
    cancelGradient();
    EXPECT_EQ(text(lightGradient), "typed light");
    EXPECT_EQ(text(darkGradient), "typed dark");
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(gradientButtonTest, missingFileIsReportedAndChangesNothing)
{
    openQuietDialog();
    setRamps("typed light", "typed dark");
    // The name with spaces is never written, so the load must fail.
    openGradient(folder + "/no such ramps.txt");
    ASSERT_EQ(log->messages.size(), 1u) << log->all();
    EXPECT_NE(log->all().find("no such ramps.txt"), std::string::npos) << log->all();
    EXPECT_EQ(text(lightGradient), "typed light");
    EXPECT_EQ(text(darkGradient), "typed dark");
}

TEST_F(gradientButtonTest, defaultRampsFileConvertsLikeTheBuiltInRamps)
{
    openQuietDialog();
    // Sixteen greys in steps of 17, from 0 to 255.
    loadPicture(pictureOf({{grey(0), grey(17), grey(34), grey(51), grey(68), grey(85), grey(102), grey(119), grey(136),
                            grey(153), grey(170), grey(187), grey(204), grey(221), grey(238), grey(255)}}));
    setSize("8", "1");
    // These are the ramps the dialog starts with, checked before the file version is compared
    // against them.
    ASSERT_EQ(text(lightGradient), "*+~-. ");
    ASSERT_EQ(text(darkGradient), "#RP&$");
    const std::string builtIn = convertToText();

    const std::string path = folder + "/default.gradient";
    const std::string defaults = "#GRADIENT_FILE\n*+~-. \n#RP&$";
    // 14 characters of marker, a line end, 6 light characters, a line end and 5 dark characters,
    // with no final line end.
    ASSERT_EQ(defaults.size(), 27u);
    writeFileBytes(path, defaults);
    setRamps("ab", "cd");
    openGradient(path);
    EXPECT_EQ(text(lightGradient), "*+~-. ");
    EXPECT_EQ(text(darkGradient), "#RP&$");
    // The ramps loaded from the file must convert byte for byte like the built-in ones.
    EXPECT_EQ(convertToText(), builtIn);
}

TEST_F(gradientButtonTest, utf8RampsWorkFromFileToOutputToNextStart)
{
    openQuietDialog();
    const std::string path = folder + "/blocks.gradient";
    // Multi-byte UTF-8 characters in both ramps.
    writeFileBytes(path, "#GRADIENT_FILE\n█▓▒░ \n▁▂▃");
    openGradient(path);
    ASSERT_EQ(text(lightGradient), "█▓▒░ ");
    ASSERT_EQ(text(darkGradient), "▁▂▃");

    // black: the dark ramp's first; grey 50: halfway along three characters;
    // grey 101: the light ramp's first; white: its last, the space.
    loadPicture(pictureOf({{black, grey(50), grey(101), white}}));
    setSize("2", "1");
    EXPECT_EQ(convertToText(), "▁▂█ \r\n");

    closeDialog();
    // Closing saves the settings to config.ini; the ramps must be stored as UTF-8 text and must
    // come back on the next openDialog.
    const std::string saved = configText();
    EXPECT_NE(saved.find("█▓▒░"), std::string::npos) << saved;
    EXPECT_NE(saved.find("▁▂▃"), std::string::npos) << saved;
    openDialog();
    EXPECT_EQ(text(lightGradient), "█▓▒░ ");
    EXPECT_EQ(text(darkGradient), "▁▂▃");
    EXPECT_TRUE(log->messages.empty()) << log->all();
}

TEST_F(gradientButtonTest, byteThatIsNotUtf8LoadsAsItsLatin1Character)
{
    openQuietDialog();
    const std::string path = folder + "/latin1.gradient";
    // A lone byte that cannot start a valid UTF-8 sequence.
    writeFileBytes(path, "#GRADIENT_FILE\n\xE9\n#");
    openGradient(path);
    EXPECT_EQ(text(lightGradient), "é");
    EXPECT_EQ(text(darkGradient), "#");

    loadPicture(pictureOf({{black, white}}));
    setSize("1", "1");
    // The output is UTF-8: black takes the dark ramp's "#", and white takes the light character,
    // written as its two UTF-8 bytes.
    EXPECT_EQ(convertToText(), "#\xC3\xA9\r\n");
}

// A ramp field holds 65534 characters: a ramp that long loads whole, a longer
// one is refused instead of being cut.
TEST_F(gradientButtonTest, rampsLongerThanTheFieldHoldsAreRefused)
{
    // One character under the limit and one character over it.
    const std::string fits(65534, 'x');
    const std::string tooLong(65535, 'y');
    writeFileBytes(folder + "/fits.grd", "#GRADIENT_FILE\n" + fits + "\n#RP\n");
    writeFileBytes(folder + "/long.grd", "#GRADIENT_FILE\n*+\n" + tooLong);
    openQuietDialog();
    openGradient(folder + "/fits.grd");
    EXPECT_EQ(text(lightGradient), fits);
    EXPECT_TRUE(log->messages.empty()) << log->all();

    setRamps("typed light", "typed dark");
    openGradient(folder + "/long.grd");
    ASSERT_EQ(log->messages.size(), 1u) << log->all();
    EXPECT_NE(log->all().find("long.grd"), std::string::npos) << log->all();
    // The message names both the file and the refused length.
    EXPECT_NE(log->all().find("65535 characters"), std::string::npos) << log->all();
    EXPECT_EQ(text(lightGradient), "typed light");
    EXPECT_EQ(text(darkGradient), "typed dark");
}

// A ramp can't hold a line break, ESC or BEL: loading such a file leaves the
// fields as they were, and a field typed or pasted with one converts nothing.
TEST_F(gradientButtonTest, controlCharactersInRampsAreRefusedAndNothingChanges)
{
    openQuietDialog();
    loadPicture(pictureOf({{grey(0), grey(255)}}));
    setSize("1", "1");
    const struct {
        const char* what;
        std::string bytes;
        const char* shown;
    } files[] = {
        {"ESC in the light ramp", "#GRADIENT_FILE\n.\x1B[2J \n#", "bad.grd' holds a control character (^[)"},
        {"BEL in the dark ramp", "#GRADIENT_FILE\n. \n#\x07", "bad.grd' holds a control character (^G)"},
        {"a line break in the dark ramp", "#GRADIENT_FILE\n. \n#\n@\n", "bad.grd' holds a control character (^J)"},
        {"a text of several lines", "line one\nline two\n", "bad.grd' holds a control character (^J)"},
    };
    // Each message names the file and shows the control character in caret notation.
    for (const auto& c : files) {
        SCOPED_TRACE(c.what);
        log->messages.clear();
        setRamps("kept light", "kept dark");
        writeFileBytes(folder + "/bad.grd", c.bytes);
        openGradient(folder + "/bad.grd");
        ASSERT_EQ(log->messages.size(), 1u) << log->all();
        EXPECT_NE(log->all().find(c.shown), std::string::npos) << log->all();
        EXPECT_EQ(text(lightGradient), "kept light");
        EXPECT_EQ(text(darkGradient), "kept dark");
    }

    // The old output is removed, so fileExists below can show that no conversion wrote a new one.
    std::remove(tempText().c_str());
    // Fields set directly: ESC in the light field, and DEL in the dark field, shown as ^?.
    for (const auto& [light, dark, shown] :
         {std::tuple{"*\x1B", "#", "The light ramp field holds a control character (^[)"},
          std::tuple{"*", "#\x7F", "The dark ramp field holds a control character (^?)"}}) {
        SCOPED_TRACE(shown);
        log->messages.clear();
        setRamps(light, dark);
        clickWithoutDialogs(convertPlainText);
        ASSERT_EQ(log->messages.size(), 1u) << log->all();
        EXPECT_NE(log->all().find(shown), std::string::npos) << log->all();
        EXPECT_FALSE(fileExists(tempText())) << "a conversion went ahead";
    }
}

} // namespace gradientButton
