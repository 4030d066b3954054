// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/iniText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// "TextEditor=" is 11 bytes, so the line is maxLineBytes + 1 bytes long.
const std::string tooLongLine = "TextEditor=" + std::string(iniText::maxLineBytes - 10, 'x'); // one byte too many
// Dropping the first byte gives a line of exactly maxLineBytes, the longest accepted.
const std::string longestLine = tooLongLine.substr(1);

} // namespace

// Written and read back the way the toolkit's INI store does both, so that
// files of earlier versions read the same and unchanged files stay the same.
TEST(iniText, valuesAreQuotedAndEscapedLikeTheToolkitsStore)
{
    struct row {
        std::string value;
        std::string text;
    };
    // The value is quoted when it starts with a blank or a quote; inside quotes the quote and
    // backslash are escaped, outside only the backslash. Tab, LF and CR are always escaped, a
    // vertical tab is left raw, trailing blanks stay unquoted and non-ASCII bytes pass through.
    const row cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"*+~-. ", "*+~-. "},
        {" ab", "\" ab\""},
        {"\tx", "\"\\tx\""},
        {"\vx", "\"\vx\""},
        {"\"a\\b", "\"\\\"a\\\\b\""},
        {"c\"d\\", "c\"d\\\\"},
        {"\"", "\"\\\"\""},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"#$HOME;[x]=y", "#$HOME;[x]=y"},
        {"caf\xe9", "caf\xe9"},
        {"\xe3\x80\x80x", "\xe3\x80\x80x"}, // an ideographic space is not an ASCII blank
        {"\xe2\x96\x91 ", "\xe2\x96\x91 "},
    };
    // Every pair must hold both ways, so saving and reading back returns the same value.
    for (const row& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(quoteIniValue(c.value), c.text);
        EXPECT_EQ(unquoteIniValue(c.text), c.value);
    }
}

// Hand-written values that no save produces still read as the toolkit read them.
TEST(iniText, oddValuesReadAsTheToolkitReadThem)
{
    struct row {
        std::string text;
        std::string value;
    };
    // Quotes open and close anywhere after the start and are removed; blanks after a closing quote
    // are kept; an unclosed quote runs to the end. A quote not at the start is literal. Unknown
    // escapes and a trailing backslash drop out: "\a\q\\x\" reads as backslash and x.
    const row cases[] = {
        {"\"ab\"cd\"", "abcd"}, {"\" x \"  ", " x   "},   {"\"abc", "abc"},   {"\"", ""},
        {"a\"b\"", "a\"b\""},   {"\\a\\q\\\\x\\", "\\x"}, {"a\\\"b", "a\"b"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(unquoteIniValue(c.text), c.value);
    }
}

TEST(iniText, keysAreFoundInTheRootOnlyTheLastOneCounting)
{
    struct row {
        const char* name;
        std::string file;
        std::optional<std::string> value; // of "LightGradient"
        // One-based number of the line that gave the value; 0 where the key is absent.
        std::size_t line = 0;
    };
    // Only the root counts: it ends at a group header unless the name is empty or its path leads
    // back to it, as "Window/.." does. An unclosed header leaves the group unchanged, while text
    // after a closing bracket leaves the root. Names match in any ASCII case with backslashes
    // dropped, and a line with a NUL or over the length limit is skipped.
    const row cases[] = {
        {"plain", "LightGradient=abc\n", "abc", 1},
        {"blanks around the equals sign", "  LightGradient \t=  ab \n", "ab ", 1},
        {"empty value", "LightGradient=\n", "", 1},
        {"blank value", "LightGradient=  \t\n", "", 1},
        {"any ASCII case", "lightGRADIENT=abc\n", "abc", 1},
        {"last of several", "LightGradient=a\nX=1\nlightgradient=b\n", "b", 3},
        {"absent", "DarkGradient=abc\n", std::nullopt},
        {"in a group only", "[Window]\nLightGradient=abc\n", std::nullopt},
        {"root before a group", "LightGradient=a\n[Window]\nLightGradient=b\n", "a", 1},
        {"an empty group name is the root", "[Window]\nLeft=1\n[]\nLightGradient=abc\n", "abc", 4},
        {"a group path back to the root", "[Window]\n[Window/..]\nLightGradient=abc\n", "abc", 3},
        {"a group path that stays below", "[Window/./x/..]\nLightGradient=abc\n", std::nullopt},
        {"a broken header leaves the group", "[Window\nLightGradient=abc\n", "abc", 2},
        {"text after a header", "[Window] junk\nLightGradient=abc\n", std::nullopt},
        {"escaped name", "Light\\Gradient=abc\n", "abc", 1},
        {"escaped equals sign in a name", "LightGradient\\=x=abc\n", std::nullopt},
        {"a name with a blank inside", "Light Gradient=abc\n", std::nullopt},
        {"a name with a prefix", "!LightGradient=abc\n", std::nullopt},
        {"comments", "; LightGradient=a\n# LightGradient=b\n  ;LightGradient=c\n", std::nullopt},
        {"CR LF", "A=1\r\nLightGradient=abc\r\nB=2\r\n", "abc", 2},
        {"lone CR", "A=1\rLightGradient=abc\rB=2", "abc", 2},
        {"no final line end", "A=1\nLightGradient=abc", "abc", 2},
        {"Latin-1 bytes", "; caf\xe9\nLightGradient=\xe9t\xe9\n", "\xe9t\xe9", 2},
        {"after a line with a NUL", "A=x\0y\nLightGradient=abc\n"s, "abc", 2},
        {"on a line with a NUL", "LightGradient=a\nLightGradient=x\0y\n"s, "a", 1},
        {"after a line too long", tooLongLine + "\nLightGradient=abc\n", "abc", 2},
        {"a byte order mark is part of the name", "\xef\xbb\xbfLightGradient=abc\n", std::nullopt},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the last root occurrence is returned, with its line.
        const std::optional<iniValue> found = iniText(c.file).rootValue("LightGradient");
        ASSERT_EQ(found.has_value(), c.value.has_value());
        if (found) {
            EXPECT_EQ(found->text, *c.value);
            EXPECT_EQ(found->line, c.line);
        }
    }
}

TEST(iniText, linesThatCannotBeUsedAreReportedWithTheirNumber)
{
    using fault = iniLineFault;
    struct row {
        const char* name;
        std::string file;
        std::vector<iniLineProblem> problems;
        bool readInFull;
    };
    // "=no key" and a comment after a header are not faults. A NUL or an over-long line makes
    // readInFull false; a missing equals sign or a bad header is reported but leaves it true.
    // Lines after a NUL are still checked with their own numbers.
    const row cases[] = {
        {"ordinary", "; c\n\n[G]  ; c\nA=1\n=no key\n", {}, true},
        {"NUL in a value", "A=1\nB=x\0y\nC=3\n"s, {{2, fault::nulByte}}, false},
        {"NUL in a comment", ";\0\n"s, {{1, fault::nulByte}}, false},
        {"longest line", longestLine + "\n", {}, true},
        {"line too long", "A=1\n" + tooLongLine, {{2, fault::tooLong}}, false},
        {"no equals sign", "A=1\nno equals sign\n", {{2, fault::equalsExpected}}, true},
        {"escaped equals sign only", "A\\=1\n", {{1, fault::equalsExpected}}, true},
        {"unclosed group", "[unclosed\n[esc\\]\n", {{1, fault::unclosedGroup}, {2, fault::unclosedGroup}}, true},
        {"text after a group", "[G] x\n", {{1, fault::textAfterGroup}}, true},
        {"several", "x\n\0\n[\n"s, {{1, fault::equalsExpected}, {2, fault::nulByte}, {3, fault::unclosedGroup}}, false},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        const iniText text(c.file);
        EXPECT_EQ(text.problems(), c.problems);
        EXPECT_EQ(text.readInFull(), c.readInFull);
    }
}

TEST(iniText, everyByteComesBackWhenNothingIsSet)
{
    // Covers CR-only and mixed line ends, no final line end, invalid UTF-8, a NUL, a line over the
    // limit and a byte-order mark; all must come back byte for byte.
    const std::string files[] = {
        "",
        "\n\n",
        "; comment\n\n  \n[Group]\nKey = value \nodd line\n",
        "A=1\r\nB=2\r\n",
        "A=1\rB=2\r\r\n",
        "A=1",
        "; caf\xe9 \xff\xfe\nLightGradient=\xe9\n",
        "A=x\0y\nB=2\n"s,
        tooLongLine,
        "\xef\xbb\xbf"
        "A=1\n",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file.substr(0, 40));
        EXPECT_EQ(iniText(file).bytes(), file);
    }
}

// What a save writes: one line rewritten or added per key, everything else as read.
TEST(iniText, settingAKeyChangesOnlyItsLine)
{
    struct row {
        const char* name;
        std::string before;
        std::string after; // with LightGradient=new and DarkGradient=#RP&$ set
    };
    // An existing key is rewritten where its last root occurrence stands, keeping that line's end
    // and the spelling of its first occurrence. A new key goes after the last root key or "[]"
    // header, or at the top if there is none; added lines take the file's line end, and a last
    // line without an end gets LF.
    const row cases[] = {
        {"empty file", "", "LightGradient=new\nDarkGradient=#RP&$\n"},
        {"after the last root key, before the groups", "A=1\n; c\nB=2\n[G]\nC=3\n",
         "A=1\n; c\nB=2\nLightGradient=new\nDarkGradient=#RP&$\n[G]\nC=3\n"},
        {"at the top when the root has no key", "; c\n[G]\nLightGradient=g\n",
         "LightGradient=new\nDarkGradient=#RP&$\n; c\n[G]\nLightGradient=g\n"},
        {"a line without a key counts as a key", "; c\n=x\n[G]\n",
         "; c\n=x\nLightGradient=new\nDarkGradient=#RP&$\n[G]\n"},
        {"in place, each line keeping its end", "LightGradient = old \r\nB=2\r\nDarkGradient=x",
         "LightGradient=new\r\nB=2\r\nDarkGradient=#RP&$"},
        {"added lines take the file's line end", "A=1\r\n", "A=1\r\nLightGradient=new\r\nDarkGradient=#RP&$\r\n"},
        {"a last line without its end gets one", "A=1", "A=1\nLightGradient=new\nDarkGradient=#RP&$\n"},
        {"the last of several, spelt as the first", "lightgradient=a\nX=1\nLIGHTGRADIENT=b\n",
         "lightgradient=a\nX=1\nlightgradient=new\nDarkGradient=#RP&$\n"},
        {"odd bytes elsewhere", "; caf\xe9\nodd\nLightGradient=\xe9\n",
         "; caf\xe9\nodd\nLightGradient=new\nDarkGradient=#RP&$\n"},
        {"after a header that names the root", "; c\n[G]\nA=1\n[]\n; d\n",
         "; c\n[G]\nA=1\n[]\nLightGradient=new\nDarkGradient=#RP&$\n; d\n"},
        {"a root key after the groups", "[G]\nA=1\n[]\nB=2\n",
         "[G]\nA=1\n[]\nB=2\nLightGradient=new\nDarkGradient=#RP&$\n"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        iniText text(c.before);
        EXPECT_TRUE(text.setRootValue("LightGradient", "new"));
        EXPECT_TRUE(text.setRootValue("DarkGradient", "#RP&$"));
        EXPECT_EQ(text.bytes(), c.after);
        // The value must read back both from the changed text itself and from a fresh parse of its
        // bytes.
        EXPECT_EQ(text.rootValue("LightGradient").value_or(iniValue{"absent", 0}).text, "new");
        EXPECT_EQ(iniText(text.bytes()).rootValue("DarkGradient").value_or(iniValue{"absent", 0}).text, "#RP&$");
    }
}

TEST(iniText, aValueIsWrittenQuotedAndReadBackAsSet)
{
    iniText text("LightGradient=old\n");
    ASSERT_TRUE(text.setRootValue("LightGradient", " a\"b\\c\td"));
    // The leading blank forces quotes, and the quote, backslash and tab inside are escaped.
    EXPECT_EQ(text.bytes(), "LightGradient=\" a\\\"b\\\\c\\td\"\n");
    EXPECT_EQ(iniText(text.bytes()).rootValue("LightGradient").value_or(iniValue{"absent", 0}).text, " a\"b\\c\td");
}

// Nothing is written that the next start would refuse to read.
TEST(iniText, aLineTooLongToReadBackIsNotSet)
{
    const std::string before = "A=1\nLightGradient=old\n";
    iniText text(before);
    // "LightGradient=" is 14 bytes, so this value fills a line of exactly maxLineBytes.
    const std::string fits(iniText::maxLineBytes - std::string("LightGradient=").size(), 'x');
    EXPECT_TRUE(text.setRootValue("LightGradient", fits));
    EXPECT_TRUE(iniText(text.bytes()).readInFull());
    // One byte more would make a line the next read refuses, so the call fails.
    EXPECT_FALSE(text.setRootValue("LightGradient", fits + "x"));
    // Escaping doubles each backslash, so fits.size()/2 + 1 of them grow past fits.size() bytes
    // once written.
    EXPECT_FALSE(text.setRootValue("LightGradient", std::string(fits.size() / 2 + 1, '\\')));
    // "DarkGradient=" is 13 bytes, so two bytes over fits make a line of maxLineBytes + 1.
    EXPECT_FALSE(text.setRootValue("DarkGradient", fits + "xx"));
    // Refused calls leave the text untouched: the last accepted value stays and no DarkGradient
    // line was added.
    EXPECT_EQ(text.bytes(), "A=1\nLightGradient=" + fits + "\n");
}
