// SPDX-License-Identifier: GPL-3.0-or-later
// Text art read into a grid of cells, as the viewer shows it: one character
// per cell (an East Asian wide character takes two), each with its colour and
// background from the ANSI escapes of an .ans file. No toolkit: the parsing is
// tested without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A cell's colour: 0xRRGGBB, or defaultInk for the page's own text colour;
// its background 0xRRGGBB, or defaultPaper for the page itself.
constexpr std::uint32_t defaultInk = 0xFF000000u;
constexpr std::uint32_t defaultPaper = 0xFF000000u;

struct artCell {
    char32_t character = U' '; // 0: the right half of the wide character before it
    std::uint32_t colour = defaultInk;
    std::uint32_t paper = defaultPaper;
};

struct artGrid {
    std::vector<artCell> cells;         // the lines one after the other
    std::vector<std::size_t> lineStart; // where each line begins in `cells`; one more entry ends the last
    std::size_t columns = 0;            // cells of the longest line
    bool coloured = false;              // some cell has a colour or a background of its own
    bool crlf = false;                  // the first line end was CR LF

    std::size_t rows() const { return lineStart.empty() ? 0 : lineStart.size() - 1; }
    std::size_t width(std::size_t row) const { return lineStart[row + 1] - lineStart[row]; }
    const artCell* line(std::size_t row) const { return cells.data() + lineStart[row]; }
};

// The largest art the viewer takes, from the largest the converter writes:
// its grid limit in cells (a line end counting as one), and in bytes that
// grid in 24-bit colour, each cell a colour escape of 19 bytes and a
// character of up to 4.
constexpr std::size_t maxArtCells = 100'000'000;
constexpr std::size_t maxArtBytes = maxArtCells * (19 + 4);

// Enough of a file's start to tell text art from a binary file before the
// file is read whole.
constexpr std::size_t artSniffBytes = 64 * 1024;

enum class artStatus {
    ok,
    binary,   // a NUL byte or another control character no text art holds
    tooLarge, // more cells than the limit
};

// Reads UTF-8 text with LF or CR LF line ends (a last line without an end
// still counts; a final line end adds no empty line). ESC [ ... m sets the
// colour of the following cells (codes 30-37, 90-97, 38;5;n and 38;2;r;g;b;
// 39 goes back to the page's ink) and their background (40-47, 100-107,
// 48;5;n and 48;2;r;g;b; 49 goes back to the page); 0 resets both. Other
// escape sequences are skipped, and so are the strings of ESC ], ESC P,
// ESC X, ESC ^ and ESC _ (a window title, say) up to BEL or ESC \, as
// terminals and script(1) write them.
// A tab moves to the next multiple of 8 cells; a malformed byte shows as
// U+FFFD. More than `cellLimit` cells, line ends included, is too large.
artStatus parseArt(std::string_view bytes, artGrid& grid, std::size_t cellLimit = maxArtCells);

// Whether the art is first shown on a dark page: terminal art (a name ending
// in .ans, in any case) and art with colours of its own are made for a
// terminal's dark background, whatever colours they hold.
bool madeForDarkPage(std::string_view fileName, const artGrid& grid);

// How many cells the character takes: 2 for East Asian wide and full-width
// characters (and the emoji that terminals show wide), else 1.
int cellWidthOf(char32_t character);

// The characters of the grid as UTF-8, lines ended by `lineEnd`, trailing
// blanks kept as they were.
std::string plainTextOf(const artGrid& grid, std::string_view lineEnd);

// An HTML fragment of the art in its colours, for the clipboard: one <pre>
// on the page's colours, a <span> for each run of one colour.
std::string htmlOf(const artGrid& grid, std::uint32_t ink, std::uint32_t page);
