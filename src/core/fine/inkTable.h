// SPDX-License-Identifier: GPL-3.0-or-later
// How much of a character cell each glyph of the art's font covers, measured
// from the font file (scripts/inkTable/makeInkTable.cpp writes inkTable.cpp):
// the glyph drawn in a cell one wide and two high, its ink as a whole and in
// a grid of sub-cells.
#pragma once

#include <cstdint>

constexpr int inkSubAcross = 4;
constexpr int inkSubDown = 8;
constexpr int inkSubCells = inkSubAcross * inkSubDown;

struct glyphInk {
    char32_t glyph;
    std::uint16_t ink;                 // of the whole cell, 0..65535
    std::uint8_t pattern[inkSubCells]; // each sub-cell's coverage 0..255, rows top to bottom
};

// The measured glyphs in code point order: printable ASCII, the block
// elements (U+2580-259F) and braille (U+2800-28FF), DejaVu Sans Mono.
const glyphInk* inkTableBegin();
const glyphInk* inkTableEnd();

// The entry of `glyph`; null when it was not measured.
const glyphInk* inkOf(char32_t glyph);
