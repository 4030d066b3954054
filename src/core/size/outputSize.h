// SPDX-License-Identifier: GPL-3.0-or-later
// How large the art comes out: its width in characters (each taking two cells
// of a line, as in the dialog's grid) and its number of lines, from the sizes
// the user gave, the picture and, when the art goes straight to one, the
// terminal.
#pragma once

#include <optional>

struct terminalArea {
    long columns = 80;
    long lines = 24;
};

struct sizeRequest {
    std::optional<long> width;            // characters
    std::optional<long> height;           // lines
    std::optional<terminalArea> terminal; // the area to fit, in cells (see inCells) and lines
};

struct artSize {
    long width = 0; // characters; a line has 2 x width cells
    long rows = 0;
};

// The largest output grid the converters accept (cells plus line ends).
constexpr long long maxGridCells = 100'000'000;

// Whether `rows` lines of `columns` cells can be produced (both may be zero or
// negative, which gives empty lines or no lines).
bool gridSizeFits(long long columns, long long rows);

// The dialog's width for a picture just loaded.
constexpr long defaultWidthCharacters = 60;

// Both sizes given: exactly those. One given: the other keeps the picture's
// proportions (heightLinesFor, widthCharactersFor). None, on a terminal: the
// widest art whose lines fit the terminal's width and whose lines leave the
// last terminal line for the prompt, at least 1 x 1. None elsewhere: width
// 60 and the height that follows, as the dialog writes.
artSize chooseArtSize(const sizeRequest& request, int pictureWidth, int pictureHeight);

// The most characters whose lines (two cells each) fit in `columns` terminal
// columns when every cell takes `cellColumns` of them (columnWidth.h).
long charactersWithin(long columns, int cellColumns);

// A terminal's area counted in cells of `cellColumns` columns each, as
// chooseArtSize counts it.
terminalArea inCells(const terminalArea& area, int cellColumns);
