// SPDX-License-Identifier: GPL-3.0-or-later
// Art as cells of a glyph and two colours: what the fine style makes and what
// its writers (plain text, terminal colours, an HTML page of the characters, a
// PNG picture) take. The dialog's rule has writers of its own and never comes
// through here.
#pragma once

#include <cstdint>
#include <vector>

struct cellColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const cellColour& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
    bool operator!=(const cellColour& other) const { return !(*this == other); }
};

// One character cell: the glyph drawn in `ink` over `paper`.
struct styledCell {
    char32_t glyph = U' ';
    cellColour ink;
    cellColour paper;
};

// Rows top to bottom. Without colour, only the glyphs count and the writers
// leave the colours to the page; with colour, `paperSet` says whether each
// cell's paper is its own (two colours a cell) or the page's.
struct styledArt {
    int columns = 0;
    int rows = 0;
    bool coloured = false;
    bool paperSet = false;
    std::vector<styledCell> cells; // columns * rows
    const styledCell& at(int column, int row) const
    {
        return cells[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
    }
};
