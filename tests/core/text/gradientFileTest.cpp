// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/gradientFile.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// The expected ramps are UTF-8 text, whatever the file's own encoding.
struct gradientCase {
    const char* name;
    std::string bytes;
    std::string light;
    std::string dark;
};

void expectParsed(const gradientCase& c)
{
    const gradientPair got = parseGradientFile(c.bytes);
    EXPECT_EQ(got.light, c.light) << c.name;
    EXPECT_EQ(got.dark, c.dark) << c.name;
}

} // namespace

// The first line after the marker is the light ramp and everything after it the dark one, less one
// final line end. A lone line without a second line fills both ramps, and a marker with nothing
// after it gives the marker itself as both.
TEST(gradientFile, lineStructure)
{
    const gradientCase cases[] = {
        {"marker alone", "#GRADIENT_FILE", "#GRADIENT_FILE", "#GRADIENT_FILE"},
        {"marker and LF", "#GRADIENT_FILE\n", "", ""},
        {"marker and a line without LF", "#GRADIENT_FILE\n*+~-. ", "*+~-. ", "*+~-. "},
        {"marker, line, LF", "#GRADIENT_FILE\nab\n", "ab", ""},
        {"default ramps", "#GRADIENT_FILE\n*+~-. \n#RP&$", "*+~-. ", "#RP&$"},
        {"final line end closes the dark ramp", "#GRADIENT_FILE\nab\ncd\n", "ab", "cd"},
        {"only one final line end is dropped", "#GRADIENT_FILE\nab\ncd\n\n", "ab", "cd\n"},
        {"more lines go to dark", "#GRADIENT_FILE\nab\ncd\nef\n\ngh", "ab", "cd\nef\n\ngh"},
        {"empty light ramp", "#GRADIENT_FILE\n\ncd", "", "cd"},
        {"trailing spaces of light kept", "#GRADIENT_FILE\n*+  \n# ", "*+  ", "# "},
        {"leading spaces of light kept", "#GRADIENT_FILE\n  .\n#", "  .", "#"},
    };
    for (const gradientCase& c : cases)
        expectParsed(c);
}

TEST(gradientFile, defaultRampsFileIs27Bytes)
{
    // 14 bytes of marker, a line end, 6 light characters, a line end and 5 dark ones make 27.
    const std::string file = "#GRADIENT_FILE\n*+~-. \n#RP&$";
    ASSERT_EQ(file.size(), 27u);
    const gradientPair got = parseGradientFile(file);
    EXPECT_EQ(got.light, "*+~-. ");
    EXPECT_EQ(got.dark, "#RP&$");
}

// Without an exact marker, light is "*" and dark is the whole text with its line ends folded to LF
// and one final line end dropped. The image header traces as 0x89 read as Latin-1 (C2 89), then
// "PNG", a CR LF, and the Ctrl-Z that ends the text.
TEST(gradientFile, anyOtherFileGivesStarAndTheWholeText)
{
    const gradientCase cases[] = {
        {"empty file", "", "*", ""},
        {"lower-case marker", "#gradient_file\nab\ncd", "*", "#gradient_file\nab\ncd"},
        {"marker with trailing space", "#GRADIENT_FILE \nab\ncd", "*", "#GRADIENT_FILE \nab\ncd"},
        {"marker with leading space", " #GRADIENT_FILE\nab", "*", " #GRADIENT_FILE\nab"},
        {"marker prefix only", "#GRADIENT_FIL\nab", "*", "#GRADIENT_FIL\nab"},
        {"byte-order mark inside the marker line", "#\xEF\xBB\xBFGRADIENT_FILE\nab", "*",
         "#\xEF\xBB\xBFGRADIENT_FILE\nab"},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF#GRADIENT_FILE\nab", "*", "\xEF\xBB\xBF#GRADIENT_FILE\nab"},
        {"plain text with CR LF", "hello\r\nworld\r\n", "*", "hello\nworld"},
        {"one line of text and its line end", "abc\n", "*", "abc"},
        {"image header", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "*", "\xC2\x89PNG"},
    };
    for (const gradientCase& c : cases)
        expectParsed(c);
}

TEST(gradientFile, lineEndsAndEndOfText)
{
    // CR, LF and CR LF each end one line, so CR CR LF ends two. A NUL or Ctrl-Z ends the text: a
    // NUL right after the marker leaves the marker alone, and "ab" cut by Ctrl-Z before its line
    // end fills both ramps.
    const gradientCase cases[] = {
        {"CR LF folded", "#GRADIENT_FILE\r\nab\r\ncd\r\nef\r\n", "ab", "cd\nef"},
        {"lone CR is a line end", "#GRADIENT_FILE\rab\rcd\r", "ab", "cd"},
        {"line ends mixed", "#GRADIENT_FILE\ra\r\nb\nc\r", "a", "b\nc"},
        {"CR before CR LF is two line ends", "#GRADIENT_FILE\nab\r\r\ncd", "ab", "\ncd"},
        {"byte-order mark skipped", "\xEF\xBB\xBF#GRADIENT_FILE\r\nab\r\ncd\r\n", "ab", "cd"},
        {"NUL ends the text", "#GRADIENT_FILE\nab\ncd\0ef\ngh"s, "ab", "cd"},
        {"NUL on the marker line", "#GRADIENT_FILE\0\nab\ncd"s, "#GRADIENT_FILE", "#GRADIENT_FILE"},
        {"Ctrl-Z ends the text",
         "#GRADIENT_FILE\nab\x1A"
         "\ncd",
         "ab", "ab"},
        {"CR cut from its LF", "#GRADIENT_FILE\nab\r\0\ncd"s, "ab", ""},
        {"text ends before the marker is whole", "#GRADIENT\0_FILE\nab"s, "*", "#GRADIENT"},
    };
    for (const gradientCase& c : cases)
        expectParsed(c);
}

// The LF forms are rewritten below with CR LF, with lone CR and with a leading byte-order mark;
// each variant must give the same ramps.
TEST(gradientFile, lfCrLfCrAndByteOrderMarkLoadIdentically)
{
    const std::string lfFiles[] = {
        "#GRADIENT_FILE\n",
        "#GRADIENT_FILE\n*+~-. \n#RP&$",
        "#GRADIENT_FILE\nab\ncd\n\nef\n",
        "#gradient_file\nab\ncd\n",
        "no marker\n",
    };
    for (const std::string& lf : lfFiles) {
        std::string crlf, cr;
        for (char c : lf) {
            crlf += c == '\n' ? "\r\n" : std::string(1, c);
            cr += c == '\n' ? '\r' : c;
        }
        const gradientPair a = parseGradientFile(lf);
        // Each of the three variants is compared with the LF form, including the marker-less file.
        for (const std::string& other : {crlf, cr, "\xEF\xBB\xBF" + lf}) {
            const gradientPair b = parseGradientFile(other);
            EXPECT_EQ(a.light, b.light) << lf;
            EXPECT_EQ(a.dark, b.dark) << lf;
        }
    }
}

TEST(gradientFile, characterSets)
{
    // A file valid as UTF-8 is kept; one invalid sequence anywhere, including overlong forms,
    // surrogates, code points beyond U+10FFFF and cut sequences, makes every byte read as Latin-1,
    // so E9 becomes C3 A9 and FF becomes C3 BF.
    const gradientCase cases[] = {
        {"UTF-8 kept", "#GRADIENT_FILE\n█▓▒░ \n@#", "█▓▒░ ", "@#"},
        {"UTF-8 four-byte and U+10FFFF kept", "#GRADIENT_FILE\n\xF0\x9F\x98\x80\n\xF4\x8F\xBF\xBF", "\xF0\x9F\x98\x80",
         "\xF4\x8F\xBF\xBF"},
        {"Latin-1 bytes", "#GRADIENT_FILE\n\xE9t\xE9\nab", "\xC3\xA9t\xC3\xA9", "ab"},
        {"0xFF", "#GRADIENT_FILE\nx\n\xFF", "x", "\xC3\xBF"},
        // One stray byte anywhere makes the whole file Latin-1, valid sequences included.
        {"UTF-8 light, invalid dark", "#GRADIENT_FILE\n\xE2\x96\x88\n\xE9", "\xC3\xA2\xC2\x96\xC2\x88", "\xC3\xA9"},
        {"overlong form", "\xC0\xAF", "*", "\xC3\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", "*", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "*", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"sequence cut by the end", "ab\xE2\x96", "*", "ab\xC3\xA2\xC2\x96"},
        {"sequence cut by NUL", "ab\xE2\x96\0\x88"s, "*", "ab\xC3\xA2\xC2\x96"},
        {"lone continuation byte", "a\x80", "*", "a\xC2\x80"},
    };
    for (const gradientCase& c : cases)
        expectParsed(c);
}

// A file dropped onto the dialog is taken for a gradient file exactly when
// Open Gradient would read its marker.
TEST(gradientFile, recognisedByItsFirstLineAsTheParserReadsIt)
{
    // Only a full three-byte byte-order mark is skipped; the two-byte start of one keeps the
    // marker from being recognised.
    const std::pair<std::string, bool> cases[] = {
        {"#GRADIENT_FILE\n*+~-. \n#RP&$", true},
        {"#GRADIENT_FILE", true},
        {"#GRADIENT_FILE\r\nab", true},
        {"#GRADIENT_FILE\0junk"s, true},
        {"#GRADIENT_FILE\x1A", true},
        {"#GRADIENT_FILE\r\r\nab", true},
        {"#GRADIENT_FILE\rab", true},
        {"\xEF\xBB\xBF#GRADIENT_FILE\r\nab", true},
        {"\xEF\xBB\xBF#GRADIENT_FILE", true},
        {"\xEF\xBB#GRADIENT_FILE", false},
        {"#GRADIENT_FILE \nab", false},
        {"#GRADIENT_FIL", false},
        {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, false},
        {"", false},
    };
    for (const auto& [bytes, gradient] : cases) {
        EXPECT_EQ(isGradientFile(bytes), gradient) << bytes;
        // A light ramp of "*" is the parser's answer for a file without the marker; none of these
        // marked cases has "*" as its first ramp line.
        const bool parsedAsGradient = parseGradientFile(bytes).light != "*";
        if (gradient != parsedAsGradient)
            ADD_FAILURE() << "parser disagrees on " << bytes;
    }
}
