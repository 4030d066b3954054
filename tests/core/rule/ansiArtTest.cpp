// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/ansiArt.h"

#include "core/rule/intensity.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

// A cell read back from the terminal's point of view: its character's bytes
// and the foreground in force, as the escape's parameters ("" for none).
struct shownCell {
    // The character's UTF-8 bytes, one to four of them.
    std::string character;
    // Parameters of the last colour escape, such as 38;5;196, or empty after a reset or before any
    // escape.
    std::string colour;
};

struct decodedArt {
    std::vector<std::vector<shownCell>> lines;
    std::vector<std::string> problems; // anything a terminal would not read as intended
};

// Length of a UTF-8 sequence from its lead byte; anything below 0xC0 counts as one byte, so a
// stray continuation byte still advances, and 0xE2, which leads █, gives three.
std::size_t utf8Length(unsigned char lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Reads the output as a terminal would: escapes set or reset the colour,
// anything else is a character in the colour in force, LF ends a line.
decodedArt decode(const std::string& bytes)
{
    decodedArt art;
    std::vector<shownCell> line;
    std::string colour;
    bool lastWasColour = false;
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes[at] == '\x1b') {
            const std::size_t end = bytes.find('m', at);
            // An ESC not followed by [, or with no later m, stops decoding at once and drops the
            // unfinished line.
            if (bytes.compare(at, 2, "\x1b[") != 0 || end == std::string::npos) {
                art.problems.push_back("a broken escape at byte " + std::to_string(at));
                return art;
            }
            // The text between ESC [ and m, e.g. 38;2;255;0;0 for the escape ESC[38;2;255;0;0m.
            const std::string parameters = bytes.substr(at + 2, end - at - 2);
            if (parameters == "0") {
                colour.clear();
            } else {
                // Two colour escapes in a row, or one repeating the colour in force, are bytes a
                // terminal never shows.
                if (lastWasColour || parameters == colour)
                    art.problems.push_back("an escape that changes nothing at byte " + std::to_string(at));
                colour = parameters;
            }
            // A reset clears the flag, so a reset followed by a colour is not counted.
            lastWasColour = parameters != "0";
            at = end + 1;
        } else if (bytes[at] == '\n') {
            if (!colour.empty())
                art.problems.push_back("line " + std::to_string(art.lines.size()) + " ends without a reset");
            // A line with cells must have ESC[0m as the four bytes right before its LF; at < 4
            // keeps the compare from starting before byte 0, and empty lines need no reset.
            if (!line.empty() && (at < 4 || bytes.compare(at - 4, 4, "\x1b[0m") != 0))
                art.problems.push_back("line " + std::to_string(art.lines.size()) + " does not end in a reset");
            art.lines.push_back(line);
            line.clear();
            lastWasColour = false;
            ++at;
        } else {
            const std::size_t length = utf8Length(static_cast<unsigned char>(bytes[at]));
            // Each cell takes the colour in force, which is empty once a reset has been read.
            line.push_back(shownCell{bytes.substr(at, length), colour});
            lastWasColour = false;
            at += length;
        }
    }
    // Characters after the final LF mean the output left its last line open.
    if (!line.empty())
        art.problems.push_back("the last line has no end");
    return art;
}

// The lines of CR LF text; a last line without its CR LF is kept as it is,
// so that a comparison shows it rather than the helper looping on it.
std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            // The marker makes an unterminated last line fail the comparison visibly.
            lines.push_back(text.substr(at) + " (no CR LF at its end)");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

struct colourPicture {
    int width, height;
    std::vector<unsigned char> rgb;
    // An empty picture hands the writers a null pixel pointer, as the noPicture cases need.
    pixelGrid grid() const { return pixelGrid{width, height, rgb.empty() ? nullptr : rgb.data()}; }
};

colourPicture colourNoise(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    // width * height * 3 bytes, computed in size_t.
    colourPicture p{width, height, std::vector<unsigned char>(std::size_t(width) * height * 3)};
    for (unsigned char& b : p.rgb)
        b = static_cast<unsigned char>(random());
    return p;
}

std::string colourParameters(const unsigned char* pixel, const cutoffSet& cutoffs, colourDepth depth)
{
    int r = pixel[0], g = pixel[1], b = pixel[2];
    // The lower test runs first, and the upper test then measures the possibly blackened colour,
    // so with an upper of 0 a blackened pixel ends up white.
    if (thresholdIntensity(r, g, b) <= cutoffs.lower)
        r = g = b = 0;
    if (thresholdIntensity(r, g, b) >= cutoffs.upper)
        r = g = b = 255;
    const std::string escape = foregroundEscape(r, g, b, depth);
    // Strips the two-byte ESC [ and the final m, leaving only the parameters to compare with the
    // decoded cell.
    return escape.substr(2, escape.size() - 3);
}

struct artCase {
    const char* name;
    colourPicture source;
    long columns, rows;
    cutoffSet cutoffs;
    const char* light;
    const char* dark;
    colourDepth depth;
};

// Decoded back, the art holds the plain text's characters cell for cell, each
// in its pixel's colour (black beyond the grid), with no escape that changes
// nothing and a reset at the end of every line.
TEST(ansiArt, decodesToTheTextsCharactersInThePixelsColours)
{
    // The cases cover each colour depth, cutoffs that change pixels, multi-byte ramp characters,
    // output larger than the grid, a null grid, cutoffs outside 0..255 and zero columns.
    const artCase cases[] = {
        {"trueColour", colourNoise(9, 7, 1), 9, 7, {}, "*+~-. ", "#RP&$", colourDepth::trueColour},
        {"palette", colourNoise(9, 7, 2), 9, 7, {}, "*+~-. ", "#RP&$", colourDepth::palette256},
        {"basic", colourNoise(9, 7, 3), 9, 7, {}, "*+~-. ", "#RP&$", colourDepth::basic16},
        {"cutoffsTurnPixelsBlackAndWhite",
         colourNoise(9, 7, 4),
         9,
         7,
         {60, 100, 180},
         "*+~-. ",
         "#RP&$",
         colourDepth::trueColour},
        {"unicodeRamps", colourNoise(8, 3, 5), 8, 3, {}, "▒░ ", "█▓", colourDepth::palette256},
        {"gridSmallerThanOutput", colourNoise(4, 2, 6), 7, 5, {}, "*+~-. ", "#RP&$", colourDepth::trueColour},
        {"noPicture", colourPicture{0, 0, {}}, 5, 3, {}, "*+~-. ", "#RP&$", colourDepth::basic16},
        {"boundedCutoffsWithoutPicture",
         colourPicture{0, 0, {}},
         3,
         2,
         {-5, -3, -1},
         "ab",
         "XY",
         colourDepth::trueColour},
        {"boundedCutoffs", colourNoise(6, 4, 7), 6, 4, {255, 256, 300}, "ab", "XYZ", colourDepth::trueColour},
        {"emptyLines", colourNoise(3, 3, 8), 0, 3, {}, "*+~-. ", "#RP&$", colourDepth::trueColour},
    };
    for (const artCase& c : cases) {
        SCOPED_TRACE(c.name);
        const rampText light = splitRamp(c.light), dark = splitRamp(c.dark);
        // Each writer gets its own copy because the writers may adjust the cutoffs they are given;
        // the two copies are compared at the end.
        cutoffSet forText = c.cutoffs, forAnsi = c.cutoffs;
        stringSink text, ansi;
        ASSERT_TRUE(writeTextArt(c.source.grid(), c.columns, c.rows, forText, light, dark, text));
        ASSERT_TRUE(writeAnsiArt(c.source.grid(), c.columns, c.rows, forAnsi, light, dark, c.depth, ansi));
        const decodedArt art = decode(ansi.bytes);
        // The streamed message is only built on failure, so front() is never called on an empty
        // list.
        EXPECT_TRUE(art.problems.empty()) << art.problems.front();
        const std::vector<std::string> expectedLines = textLines(text.bytes);
        // Both outputs must have the same number of lines, with CR LF in the text and LF in the
        // art.
        ASSERT_EQ(art.lines.size(), expectedLines.size());
        // The cutoffs in force after the first cell are those of the text.
        cutoffSet inForce = c.cutoffs;
        for (std::size_t y = 0; y < art.lines.size(); ++y) {
            std::string characters;
            for (std::size_t x = 0; x < art.lines[y].size(); ++x) {
                characters += art.lines[y][x].character;
                // Only cells inside a real picture have pixels; the noPicture cases and cells
                // right of or below a smaller grid fall outside.
                const bool inGrid = !c.source.rgb.empty() && int(y) < c.source.height && int(x) < c.source.width;
                // A missing pixel is black, which the tests leave alone.
                static const unsigned char black[3] = {0, 0, 0};
                const std::string expected =
                    inGrid
                        ? colourParameters(&c.source.rgb[(y * std::size_t(c.source.width) + x) * 3], inForce, c.depth)
                        : colourParameters(black, cutoffSet{}, c.depth);
                EXPECT_EQ(art.lines[y][x].colour, expected) << "cell " << x << ", " << y;
                // From the second cell on, the expected colours use the cutoffs the text writer
                // ended with.
                inForce = forText;
            }
            // The cell characters joined together must equal the plain text line.
            EXPECT_EQ(characters, expectedLines[y]) << "line " << y;
        }
        // Both writers must leave the lower and upper cutoffs at the same values.
        EXPECT_EQ(forAnsi.lower, forText.lower);
        EXPECT_EQ(forAnsi.upper, forText.upper);
    }
}

// Exact bytes: a colour is set where the shown colour changes, and in 16
// colours two shades of one basic colour share an escape.
TEST(ansiArt, escapesOnlyWhereTheShownColourChanges)
{
    // Red, red, a slightly different red, then blue: true colour needs three colour changes, while
    // 256 and 16 colours give both reds one escape and need only two.
    const colourPicture strip{4, 1, {255, 0, 0, 255, 0, 0, 250, 5, 5, 0, 0, 255}};
    const rampText light = splitRamp("ab"), dark = splitRamp("XY");
    struct row {
        colourDepth depth;
        const char* bytes;
    };
    const row cases[] = {
        {colourDepth::trueColour, "\x1b[38;2;255;0;0mYY\x1b[38;2;250;5;5mY\x1b[38;2;0;0;255mX\x1b[0m\n"},
        {colourDepth::palette256, "\x1b[38;5;196mYYY\x1b[38;5;21mX\x1b[0m\n"},
        {colourDepth::basic16, "\x1b[91mYYY\x1b[34mX\x1b[0m\n"},
    };
    for (const row& c : cases) {
        // A fresh cutoff set each round, since the writer may change the one it is given.
        cutoffSet cutoffs;
        stringSink out;
        ASSERT_TRUE(writeAnsiArt(strip.grid(), 4, 1, cutoffs, light, dark, c.depth, out));
        EXPECT_EQ(out.bytes, c.bytes);
    }
}

TEST(ansiArt, nearestColours)
{
    struct row {
        int red, green, blue;
        const char* basic;
        const char* palette;
        const char* trueColour;
    };
    const row cases[] = {
        {0, 0, 0, "\x1b[30m", "\x1b[38;5;16m", "\x1b[38;2;0;0;0m"},
        {255, 255, 255, "\x1b[97m", "\x1b[38;5;231m", "\x1b[38;2;255;255;255m"},
        {255, 0, 0, "\x1b[91m", "\x1b[38;5;196m", "\x1b[38;2;255;0;0m"},
        {205, 0, 0, "\x1b[31m", "\x1b[38;5;160m", "\x1b[38;2;205;0;0m"},
        {128, 128, 128, "\x1b[90m", "\x1b[38;5;244m", "\x1b[38;2;128;128;128m"},
        {8, 8, 8, "\x1b[30m", "\x1b[38;5;232m", "\x1b[38;2;8;8;8m"},
        {238, 238, 238, "\x1b[37m", "\x1b[38;5;255m", "\x1b[38;2;238;238;238m"},
        {100, 150, 200, "\x1b[94m", "\x1b[38;5;68m", "\x1b[38;2;100;150;200m"},
        {92, 92, 255, "\x1b[94m", "\x1b[38;5;63m", "\x1b[38;2;92;92;255m"},
        {0, 205, 205, "\x1b[36m", "\x1b[38;5;44m", "\x1b[38;2;0;205;205m"},
        {1, 22, 255, "\x1b[34m", "\x1b[38;5;21m", "\x1b[38;2;1;22;255m"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message() << c.red << "," << c.green << "," << c.blue);
        EXPECT_EQ(foregroundEscape(c.red, c.green, c.blue, colourDepth::basic16), c.basic);
        EXPECT_EQ(foregroundEscape(c.red, c.green, c.blue, colourDepth::palette256), c.palette);
        EXPECT_EQ(foregroundEscape(c.red, c.green, c.blue, colourDepth::trueColour), c.trueColour);
    }
}

// Whatever the colour, the palette's choice is the nearest of its 240
// entries, and the basic choice the nearest of the 16.
TEST(ansiArt, palettePicksAreNearest)
{
    // Rebuilds palette entries 16..255: 232 and up are greys 8 + 10k, from 8 to 238, and the rest
    // index a 6x6x6 cube, so 196 gives i = 180 and levels 5, 0, 0, that is 255, 0, 0.
    const auto entry = [](int index) {
        if (index >= 232) {
            const int v = 8 + 10 * (index - 232);
            return std::array<int, 3>{v, v, v};
        }
        static const int levels[] = {0, 95, 135, 175, 215, 255};
        const int i = index - 16;
        return std::array<int, 3>{levels[i / 36], levels[i / 6 % 6], levels[i % 6]};
    };
    // Squared Euclidean distance in RGB; comparing distances needs no square root.
    const auto distance = [](const std::array<int, 3>& a, int r, int g, int b) {
        return (a[0] - r) * (a[0] - r) + (a[1] - g) * (a[1] - g) + (a[2] - b) * (a[2] - b);
    };
    // Steps of 5, 7 and 3 sample 52 x 37 x 86 colours, reaching 255 in red and blue.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 7)
            for (int b = 0; b < 256; b += 3) {
                // ASSERT_LE allows ties, so any entry at the least distance is accepted.
                const int chosen = distance(entry(nearestPaletteColour(r, g, b)), r, g, b);
                for (int index = 16; index < 256; ++index)
                    ASSERT_LE(chosen, distance(entry(index), r, g, b)) << r << "," << g << "," << b << " vs " << index;
            }
}

} // namespace
