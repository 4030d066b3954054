// SPDX-License-Identifier: GPL-3.0-or-later
// Reading text art into cells: line ends, UTF-8, wide characters, colours,
// refusals; and the grid back out as text and HTML.
#include "view/artGrid.h"

#include "core/rule/ansiArt.h"
#include "core/rule/textArt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each line's characters, a wide character's right half as '|'.
std::vector<std::u32string> linesOf(const artGrid& grid)
{
    // Each row yields one string even when it has no cells, so blank lines in the file come back
    // as empty entries, which is what the "empty lines stay" case expects.
    std::vector<std::u32string> lines;
    for (std::size_t row = 0; row < grid.rows(); ++row) {
        std::u32string line;
        // Only width(row) cells are read from each row, so short rows are not padded out to
        // grid.columns.
        for (std::size_t column = 0; column < grid.width(row); ++column)
            line += grid.line(row)[column].character == 0 ? U'|' : grid.line(row)[column].character;
        lines.push_back(line);
    }
    return lines;
}

// Parses with the default cell limit. A status other than ok is recorded as a non-fatal failure
// that shows the input bytes, and the grid is still returned so the caller's checks run.
artGrid parsed(const std::string& bytes)
{
    artGrid grid;
    EXPECT_EQ(parseArt(bytes, grid), artStatus::ok) << bytes;
    return grid;
}

} // namespace

// Each case gives the input bytes, the expected characters per line, the widest line in cells and
// whether CR LF line ends were seen. For example, in "ab\tc" the tab moves from column 2 to column
// 8, so c lands in column 8 and the line is 9 cells wide.
TEST(artGrid, linesAndCells)
{
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::u32string> lines;
        std::size_t columns;
        bool crlf;
    } cases[] = {
        {"CR LF, as the converter writes", "#R\r\nP&\r\n", {U"#R", U"P&"}, 2, true},
        {"LF", "#R\nP&\n", {U"#R", U"P&"}, 2, false},
        {"no end after the last line", "ab\ncde", {U"ab", U"cde"}, 3, false},
        {"empty lines stay", "a\n\n\nb\n", {U"a", U"", U"", U"b"}, 1, false},
        {"an empty file", "", {}, 0, false},
        {"UTF-8 ramp characters", "\xe2\x96\x88\xe2\x96\x93\xc3\xa9\n", {U"\u2588\u2593\u00e9"}, 3, false},
        {"a wide character takes two cells", "#\xe4\xb8\xad#\n", {U"#\u4e2d|#"}, 4, false},
        {"full-width forms are wide", "\xef\xbc\xa1\n", {U"\uff21|"}, 2, false},
        {"a malformed byte shows as U+FFFD",
         "a\xff"
         "b\n",
         {U"a\ufffdb"},
         3,
         false},
        {"a tab moves to the next multiple of 8", "ab\tc\n", {U"ab      c"}, 9, false},
        {"a lone CR shows nothing", "a\rb\n", {U"ab"}, 2, false},
    };
    for (const auto& c : cases) {
        // One loop covers every case, so the trace names the case in any failure.
        SCOPED_TRACE(c.name);
        const artGrid grid = parsed(c.bytes);
        EXPECT_EQ(linesOf(grid), c.lines);
        // columns counts cells, not characters: "#中#" is three characters but 4 cells, because the
        // wide character takes two.
        EXPECT_EQ(grid.columns, c.columns);
        // Only the CR LF file sets crlf; a lone CR, as in "a\rb", neither sets it nor becomes a
        // cell.
        EXPECT_EQ(grid.crlf, c.crlf);
    }
}

// Each cell's colour is the ink in effect when its character was read. Palette index 196 is
// expected as 0xFF0000 and 232 as 0x080808, and basic code 31 as 0xCD0000.
TEST(artGrid, ansiColoursAsTheConverterWritesThem)
{
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::uint32_t> colours;
    } cases[] = {
        {"24-bit", "\x1b[38;2;255;128;0m#\x1b[0m\n", {0xFF8000}},
        {"palette cube and grey", "\x1b[38;5;196m#\x1b[38;5;232m#\x1b[0m\n", {0xFF0000, 0x080808}},
        {"palette basic entry", "\x1b[38;5;9m#\x1b[0m\n", {0xFF0000}},
        {"basic and bright", "\x1b[31m#\x1b[92m#\x1b[0m\n", {0xCD0000, 0x00FF00}},
        {"a colour holds until changed", "\x1b[34m##\x1b[39m#\n", {0x0000EE, 0x0000EE, defaultInk}},
        {"reset ends a line's colour", "\x1b[31m#\x1b[0m\n#\n", {0xCD0000, defaultInk}},
        {"bold and background leave the ink", "\x1b[1;48;5;21;33m#\x1b[48;2;1;2;3m#\n", {0xCDCD00, 0xCDCD00}},
        // Numbers that would be foreground codes of their own.
        {"a background's or underline's numbers are no ink",
         "\x1b[33;48;5;31m#\x1b[48;2;30;91;37m#\x1b[58;5;34m#\x1b[58;2;35;36;97m#\n",
         {0xCDCD00, 0xCDCD00, 0xCDCD00, 0xCDCD00}},
        {"other sequences are skipped",
         "\x1b[2J\x1b[H#\x1b"
         "7#\n",
         {defaultInk, defaultInk}},
        // A window title as terminals and script(1) write it, ended either way.
        {"a title ended by BEL is skipped", "\x1b]0;my art\a#\n", {defaultInk}},
        {"a title ended by ESC \\ is skipped", "\x1b]2;my art\x1b\\\x1b[31m#\n", {0xCD0000}},
        {"a device control string is skipped", "\x1bP1$r0m\x1b\\#\n", {defaultInk}},
        {"a title never ended runs to the end", "#\x1b]0;my art\n##\n", {defaultInk}},
        {"a cut escape at the end is dropped", "#\x1b[38;2;1", {defaultInk}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const artGrid grid = parsed(c.bytes);
        std::vector<std::uint32_t> colours;
        // grid.cells holds the cells of every line in reading order, so one expected list spans
        // lines: in "reset ends a line's colour" the second entry is the next line's '#'.
        for (const artCell& cell : grid.cells)
            colours.push_back(cell.colour);
        EXPECT_EQ(colours, c.colours);
    }
    // coloured is set only by a colour that takes effect; an escape that only resets leaves it
    // false.
    EXPECT_TRUE(parsed("\x1b[31m#\n").coloured);
    EXPECT_FALSE(parsed("\x1b[0m#\n").coloured);
}

TEST(artGrid, binaryFilesAreRefused)
{
    // The inputs hold a NUL, an image signature, a control byte and a DEL byte; each must be
    // refused as binary rather than shown.
    for (const std::string& bytes : {std::string("ab\0cd\n", 6), std::string("\x89PNG\r\n\x1a\n"),
                                     std::string("a\x01"
                                                 "b"),
                                     std::string("\x7f"
                                                 "ELF")}) {
        artGrid grid;
        // Starts from a non-empty value, so the checks below show that a refusal resets the grid
        // rather than leaving it as it was.
        grid.columns = 99;
        EXPECT_EQ(parseArt(bytes, grid), artStatus::binary) << bytes;
        EXPECT_EQ(grid.rows(), 0u);
        EXPECT_EQ(grid.columns, 0u) << "a refused file leaves an empty grid";
    }
}

TEST(artGrid, theCellLimitCountsLineEnds)
{
    // Ties the byte limit to the cell limit at 23 bytes a cell.
    EXPECT_EQ(maxArtBytes, maxArtCells * 23) << "the largest .ans: a 24-bit colour escape and a character a cell";
    const struct {
        std::string bytes;
        artStatus status;
    } cases[] = {
        {"ab\ncd\n", artStatus::ok},        // 4 cells and 2 line ends: the limit of 6
        {"ab\ncd", artStatus::ok},          // the last line's end counts when it is added
        {"ab\ncde\n", artStatus::tooLarge}, // 7
        {"\n\n\n\n\n\n", artStatus::ok},    // line ends alone
        {"\n\n\n\n\n\n\n", artStatus::tooLarge},
        {"a\xe4\xb8\xad\n\n\n", artStatus::ok}, // a wide character is two cells
        {"a\xe4\xb8\xad\n\n\n\n", artStatus::tooLarge},
    };
    for (const auto& c : cases) {
        artGrid grid;
        // The third argument lowers the cell limit to 6. For example, "a中\n\n\n" counts 1 + 2
        // cells plus 3 line ends = 6, which is allowed; one more newline makes 7, which is too
        // large.
        EXPECT_EQ(parseArt(c.bytes, grid, 6), c.status) << c.bytes;
    }
}

// The grid is turned back into UTF-8 with the caller's line end. Colours are dropped, the wide
// character comes back as its own bytes, and <&> is not escaped in plain text.
TEST(artGrid, plainTextKeepsCharactersAndDropsColours)
{
    const artGrid grid = parsed("\x1b[31m#\xe4\xb8\xad\x1b[0m \n\n<&>\n");
    EXPECT_EQ(plainTextOf(grid, "\n"), "#\xe4\xb8\xad \n\n<&>\n");
    EXPECT_EQ(plainTextOf(grid, "\r\n"), "#\xe4\xb8\xad \r\n\r\n<&>\r\n");
}

// The two arguments become the pre's text colour and background. A run in a set colour becomes a
// span, while default-ink cells stay bare; <, & and " are written as entities.
TEST(artGrid, htmlHoldsTheColoursAndEscapesMarkup)
{
    const artGrid grid = parsed("\x1b[38;2;255;0;0m<#\x1b[0m&\"\n\xe4\xb8\xad\n");
    EXPECT_EQ(htmlOf(grid, 0xE5E5E5, 0x000000),
              "<pre style=\"font-family: monospace; line-height: 1.2; background-color: #000000; color: #e5e5e5\">"
              "<span style=\"color: #ff0000\">&lt;#</span>&amp;&quot;\n\xe4\xb8\xad\n</pre>");
}

// Checks the edges of the wide ranges: U+10FF is narrow but U+1100 is wide, and U+FF01 is wide but
// U+FF61 is narrow. Characters outside the basic plane, such as U+1F600, are also wide.
TEST(artGrid, cellWidths)
{
    const struct {
        char32_t character;
        int width;
    } cases[] = {{U'a', 1},      {U'\u00e9', 1}, {U'\u2588', 1}, {U'\u10ff', 1},     {U'\u1100', 2},    {U'\u4e2d', 2},
                 {U'\uac00', 2}, {U'\uff01', 2}, {U'\uff61', 1}, {U'\U0001f600', 2}, {U'\U00020000', 2}};
    for (const auto& c : cases)
        EXPECT_EQ(cellWidthOf(c.character), c.width) << std::hex << unsigned(c.character);
}

// Each row gives the escapes before a single '#' and the ink and paper that cell should get. 49
// resets only the paper, 39 resets only the ink and 0 resets both; 58 sets an underline colour and
// leaves both as they were.
TEST(artGrid, backgroundsAsTheTwoColourArtWritesThem)
{
    struct row {
        const char* escapes;
        std::uint32_t ink, paper;
    };
    const row cases[] = {
        {"\x1b[48;2;1;2;3m", defaultInk, 0x010203},
        {"\x1b[48;5;196m", defaultInk, 0xff0000},
        {"\x1b[44m", defaultInk, 0x0000ee},
        {"\x1b[101m", defaultInk, 0xff0000},
        {"\x1b[48;2;1;2;3;38;5;21m", 0x0000ff, 0x010203},
        {"\x1b[48;2;1;2;3m\x1b[31m\x1b[49m", 0xcd0000, defaultPaper},
        {"\x1b[48;2;1;2;3m\x1b[31m\x1b[39m", defaultInk, 0x010203},
        {"\x1b[48;2;1;2;3m\x1b[31m\x1b[0m", defaultInk, defaultPaper},
        {"\x1b[58;2;1;2;3m", defaultInk, defaultPaper}, // an underline's colour
    };
    for (const row& c : cases) {
        artGrid grid;
        ASSERT_EQ(parseArt(std::string(c.escapes) + "#\n", grid), artStatus::ok) << c.escapes;
        ASSERT_EQ(grid.cells.size(), 1u) << c.escapes;
        EXPECT_EQ(grid.cells[0].colour, c.ink) << c.escapes;
        EXPECT_EQ(grid.cells[0].paper, c.paper) << c.escapes;
        // Only rows whose paper is not the default check coloured, because a paper colour on its
        // own must count as colour.
        if (c.paper != defaultPaper) {
            EXPECT_TRUE(grid.coloured) << "a background alone is colour: " << c.escapes;
        }
    }
    artGrid grid;
    // While the paper is set, the span carries background-color as well as color. After 49 the
    // next span keeps only the red ink.
    ASSERT_EQ(parseArt("\x1b[48;5;21m\x1b[38;5;196m#\x1b[49m<\x1b[0m\n", grid), artStatus::ok);
    EXPECT_EQ(htmlOf(grid, 0, 0xffffff),
              "<pre style=\"font-family: monospace; line-height: 1.2; background-color: #ffffff; color: #000000\">"
              "<span style=\"color: #ff0000; background-color: #0000ff\">#</span>"
              "<span style=\"color: #ff0000\">&lt;</span>\n</pre>");
}

// Checks which art opens on a dark page. A .ans suffix counts in any letter case and in any
// folder, while a bare "ans" or ".ans.txt" does not. Coloured art is dark whatever its name, and
// an empty name with plain art is not.
TEST(artGrid, terminalArtAndColouredArtAreForADarkPage)
{
    artGrid plain, coloured;
    ASSERT_EQ(parseArt("#.\n", plain), artStatus::ok);
    ASSERT_EQ(parseArt("\x1b[31m#\x1b[0m.\n", coloured), artStatus::ok);
    const struct {
        const char* name;
        const artGrid& grid;
        bool dark;
    } cases[] = {
        {"art.ans", plain, true}, {"ART.ANS", plain, true},      {"/a/b.Ans", plain, true},   {"art.txt", plain, false},
        {"ans", plain, false},    {"art.ans.txt", plain, false}, {"art.txt", coloured, true}, {"", plain, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(madeForDarkPage(c.name, c.grid), c.dark) << c.name;
}

// What the converter writes in colour reads back as the cells and colours it
// meant, at every colour depth.
TEST(artGrid, theConvertersAnsiArtReadsBack)
{
    // Six RGB pixels making a 3 by 2 picture; cell i reads pixels[3i] to pixels[3i+2].
    const std::vector<unsigned char> pixels = {200, 30,  30,  20, 200, 60, 40,  40, 220,
                                               250, 250, 250, 0,  0,   0,  120, 90, 10};
    const pixelGrid picture{3, 2, pixels.data()};
    const rampText light = splitRamp("*+~-. "), dark = splitRamp("#RP&$");
    cutoffSet plainCutoffs;
    stringSink plain;
    // The plain text, written once with default cutoffs, is the reference that each colour depth's
    // characters must match.
    ASSERT_TRUE(writeTextArt(picture, 3, 2, plainCutoffs, light, dark, plain));
    const struct {
        colourDepth depth;
        // shown maps a pixel to the ink the grid should read back at that depth: the exact RGB at
        // true colour, and otherwise the shade of the nearest palette or basic entry.
        std::uint32_t (*shown)(int red, int green, int blue);
    } depths[] = {
        {colourDepth::trueColour,
         [](int r, int g, int b) { return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b); }},
        {colourDepth::palette256, [](int r, int g, int b) { return paletteShade(nearestPaletteColour(r, g, b)); }},
        {colourDepth::basic16, [](int r, int g, int b) { return paletteShade(nearestBasicColour(r, g, b)); }},
    };
    for (const auto& d : depths) {
        SCOPED_TRACE(int(d.depth));
        cutoffSet cutoffs;
        stringSink ansi;
        ASSERT_TRUE(writeAnsiArt(picture, 3, 2, cutoffs, light, dark, d.depth, ansi));
        const artGrid grid = parsed(ansi.bytes);
        // The converter writes CR LF line ends, so the art is turned back into text with "\r\n" to
        // compare byte for byte.
        EXPECT_EQ(plainTextOf(grid, "\r\n"), plain.bytes) << "the characters are the plain text's";
        // Three by two pixels make six cells.
        ASSERT_EQ(grid.cells.size(), 6u);
        for (std::size_t cell = 0; cell < 6; ++cell) {
            const unsigned char* p = &pixels[3 * cell];
            EXPECT_EQ(grid.cells[cell].colour, d.shown(p[0], p[1], p[2])) << "cell " << cell;
        }
    }
}
