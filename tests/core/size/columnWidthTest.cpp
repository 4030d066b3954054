// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/size/columnWidth.h"
#include "core/size/outputSize.h"

#include <gtest/gtest.h>

#include <string>

// What a terminal gives each kind of character, from the Unicode data the
// tables come from; the edges of the tables' larger ranges included.
TEST(columnWidth, columnsOfOneCharacter)
{
    struct row {
        const char* what;
        std::string character;
        int columns;
    };
    const row cases[] = {
        {"ASCII", "a", 1},
        {"space", " ", 1},
        {"Latin-1", "\xC3\xA9", 1},                           // é
        {"shade block (ambiguous width)", "\xE2\x96\x88", 1}, // █
        {"soft hyphen", "\xC2\xAD", 1},
        {"combining acute", "\xCC\x81", 0},              // U+0301
        {"last combining diacritic", "\xCD\xAF", 0},     // U+036F
        {"Greek after them", "\xCD\xB0", 1},             // U+0370
        {"zero width joiner", "\xE2\x80\x8D", 0},        // U+200D
        {"Hangul medial vowel", "\xE1\x85\xA1", 0},      // U+1161
        {"Hangul leading consonant", "\xE1\x84\x80", 2}, // U+1100
        {"kanji", "\xE6\xBC\xA2", 2},                    // 漢
        {"hiragana", "\xE3\x81\x8B", 2},                 // か
        {"Hangul syllable", "\xEA\xB0\x80", 2},          // 가
        {"last Hangul syllable", "\xED\x9E\xA3", 2},     // U+D7A3
        {"fullwidth A", "\xEF\xBC\xA1", 2},              // U+FF21
        {"halfwidth katakana", "\xEF\xBD\xB1", 1},       // U+FF71
        {"emoji", "\xF0\x9F\x98\x80", 2},                // U+1F600
        {"CJK extension B", "\xF0\xA0\x80\x80", 2},      // U+20000
        {"malformed byte", "\xFF", 1},
        {"cut short", "\xE6\xBC", 1},
        {"nothing", "", 0},
    };
    for (const row& c : cases)
        EXPECT_EQ(columnWidth(c.character), c.columns) << c.what;
}

// A cell takes the columns of the widest character of either ramp, never
// fewer than one, and the art's width in characters follows from it.
TEST(columnWidth, cellsAndCharactersWithinColumns)
{
    struct row {
        const char* what;
        rampText light;
        rampText dark;
        int cellColumns;
        long columns;
        long characters;
    };
    const row cases[] = {
        {"built-in ramps, even", {"*", "+", " "}, {"#", "R"}, 1, 80, 40},
        {"built-in ramps, odd", {"*", "+", " "}, {"#", "R"}, 1, 81, 40},
        {"one wide character", {"*", "\xE6\xBC\xA2"}, {"#"}, 2, 80, 20},
        {"wide, odd columns", {"\xE6\xBC\xA2"}, {"\xE3\x81\x8B"}, 2, 83, 20},
        {"only combining marks", {"\xCC\x81"}, {"\xCC\x82"}, 1, 10, 5},
        {"too narrow for one", {"\xE6\xBC\xA2"}, {"#"}, 2, 3, 0},
    };
    for (const row& c : cases) {
        EXPECT_EQ(cellColumns(c.light, c.dark), c.cellColumns) << c.what;
        EXPECT_EQ(charactersWithin(c.columns, c.cellColumns), c.characters) << c.what;
    }
    EXPECT_EQ(inCells(terminalArea{81, 24}, 2).columns, 40);
    EXPECT_EQ(inCells(terminalArea{81, 24}, 2).lines, 24);
}
