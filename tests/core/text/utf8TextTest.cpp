// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/utf8Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;

// The one reading of UTF-8 that the ramp splitter and the gradient file's
// validity check share.
TEST(utf8Text, sequenceLengths)
{
    struct row {
        const char* what;
        std::string text;
        std::size_t length;
    };
    const row cases[] = {
        {"ASCII", "a", 1},
        {"NUL", "\0"s, 1},
        {"two bytes", "\xC3\xA9", 2},
        {"three bytes", "\xE2\x82\xAC", 3},
        {"four bytes", "\xF0\x9F\x98\x80", 4},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", 4},
        {"lone continuation byte", "\x80", 0},
        {"0xFF", "\xFF", 0},
        {"overlong, two bytes", "\xC0\xAF", 0},
        {"overlong, three bytes", "\xE0\x80\xAF", 0},
        {"overlong, four bytes", "\xF0\x80\x80\x80", 0},
        {"surrogate", "\xED\xA0\x80", 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"lead 0xF5", "\xF5\x80\x80\x80", 0},
        {"cut short by the end", "\xE2\x82", 0},
        {"cut short by ASCII", "\xE2\x82#", 0},
        {"third byte not a continuation", "\xF0\x9F\xC3\xA9", 0},
    };
    for (const row& c : cases)
        EXPECT_EQ(utf8SequenceLength(c.text, 0), c.length) << c.what;
}

TEST(utf8Text, splitterAndValidityAgree)
{
    const std::string texts[] = {
        "", "*+~-. ", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xFF#", "#\xC3", "\xED\xA0\x80", "ab\xE2\x96"};
    for (const std::string& text : texts) {
        const std::vector<std::string> characters = splitUtf8Characters(text);
        std::string joined;
        bool everyOneWellFormed = true;
        for (const std::string& c : characters) {
            joined += c;
            everyOneWellFormed = everyOneWellFormed && utf8SequenceLength(c, 0) == c.size();
        }
        EXPECT_EQ(joined, text);
        EXPECT_EQ(isValidUtf8(text), everyOneWellFormed) << text;
    }
}

TEST(utf8Text, latin1) { EXPECT_EQ(latin1ToUtf8("ab\xE9\xFF\x80"), "ab\xC3\xA9\xC3\xBF\xC2\x80"); }

TEST(utf8Text, controlCharactersFoundInRamps)
{
    const std::pair<std::string, std::size_t> cases[] = {
        {"", std::string::npos},
        {"*+~-. ", std::string::npos},
        {"\xE2\x96\x88\xC2\x9B", 3}, // C1 as UTF-8: CSI, which terminals obey
        {"ab\xC2\x85", 2},
        {"\xC2\xA0\xC3\xA9", std::string::npos},         // just past the C1 range: no-break space, e acute
        {"ab\xE2\x80\xAE", 2},                           // a right-to-left override
        {"\xE2\x81\xA6x", 0},                            // an isolate
        {"\xE2\x80\x94\xE2\x80\xB0", std::string::npos}, // a dash and per mille beside them
        {"a\xFF\x9B", std::string::npos},                // stray bytes are not UTF-8 C1
        {"ab\x1B[2J", 2},
        {"\x07", 0},
        {"cd\n", 2},
        {"a\tb", 1},
        {"ab\x7F", 2},
        {std::string("a\0b", 3), 1},
    };
    for (const auto& [text, at] : cases)
        EXPECT_EQ(findControlCharacter(text), at) << text;
}

// The name each front end puts in its refusal of a ramp: the first control
// character only, named as `cat -v` names it.
TEST(utf8Text, firstControlCharacterNamedForRefusals)
{
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", std::nullopt},
        {"*+~-. \xE2\x96\x88", std::nullopt},
        {"\xC2\x9B", "M-^["},
        {"a\xC2\x85", "M-^E"},
        {"\xE2\x80\xAE", "U+202E"},
        {"ab\x1B[2J\x07", "^["}, // the first one named, not the last
        {"\x07", "^G"},
        {"line\r\n", "^M"},
        {"a\tb", "^I"},
        {"ab\x7F", "^?"},
        {std::string("a\0b", 3), "^@"},
        {"\x1F", "^_"},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(firstControlCharacterName(text), name) << text;
}

TEST(utf8Text, controlCharactersEscapedAsCatShowsThem)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain.png", "plain.png"},
        {"evil\x1B]0;PWNED\x07\x1B[2J.png", "evil^[]0;PWNED^G^[[2J.png"},
        {"cr\rlf\n.png", "cr^Mlf^J.png"},
        {"del\x7F", "del^?"},
        {"csi\xC2\x9B"
         "2J",
         "csiM-^[2J"},
        {"n\xC2\xA0"
         "bsp \xC3\xA9t\xC3\xA9 \xE2\x96\x88",
         "n\xC2\xA0"
         "bsp \xC3\xA9t\xC3\xA9 \xE2\x96\x88"},
        {"stray \xC2", "stray \xC2"},
        {"latin1 \xE9", "latin1 \xE9"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(escapeControlCharacters(text), shown) << text;
}
