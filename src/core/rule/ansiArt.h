// SPDX-License-Identifier: GPL-3.0-or-later
// Text art for a colour terminal: the plain text's characters, each in the
// colour of its cell, with the terminal's escape codes (SGR) between them.
#pragma once

#include "core/rule/byteSink.h"
#include "core/rule/textArt.h"

#include <cstdint>
#include <string>

// How many colours the terminal shows.
enum class colourDepth {
    basic16,    // the 16 colours every colour terminal has (codes 30-37, 90-97)
    palette256, // the 6 x 6 x 6 cube and the 24 greys of the 256-colour palette
    trueColour, // 24-bit colour
};

// The nearest of the 16 basic colours (0-7 normal, 8-15 bright) in the usual
// xterm shades; ties go to the lower number.
int nearestBasicColour(int red, int green, int blue);

// The nearest palette entry among the cube (16-231) and the greys (232-255);
// the first 16 entries are left out because terminals shade them as they like.
int nearestPaletteColour(int red, int green, int blue);

// The colour, 0xRRGGBB, a terminal shows for an entry of the 256-colour
// palette: 0-15 in the xterm shades above, then the cube and the greys.
std::uint32_t paletteShade(int index);

// The escape sequence that sets the foreground to the colour as the depth
// shows it, e.g. "\x1b[38;2;255;0;0m", "\x1b[38;5;196m" or "\x1b[91m".
std::string foregroundEscape(int red, int green, int blue, colourDepth depth);

// Which of a cell's two colours an escape sets: the character's or the
// cell's behind it.
enum class colourLayer { foreground, background };

// The same for either layer: a background is "\x1b[48;2;255;0;0m",
// "\x1b[48;5;196m" or "\x1b[101m".
std::string colourEscape(int red, int green, int blue, colourDepth depth, colourLayer layer);

// What the colour becomes on a terminal of the depth: the basic colour's
// number, the palette entry, or 0xRRGGBB. Colours with equal keys look alike,
// so a writer sets a colour only where the key changes.
std::uint32_t shownColourKey(int red, int green, int blue, colourDepth depth);

// Writes the escape for a colour key of the depth, as colourEscape does,
// straight into a writer.
void putColourEscape(bufferedWriter& writer, std::uint32_t key, colourDepth depth, colourLayer layer);

// The escape sequence that ends every line that set a colour.
extern const char* const colourReset; // "\x1b[0m"

// Writes max(rows,0) lines of max(columns,0) cells, each line ended by LF.
// A cell's character is the one writeTextArt picks, and its colour is the
// pixel's as the black and white tests leave it (as on the HTML page). A
// colour is set only where it differs from the previous cell's as the depth
// shows it, and a line that set one ends with colourReset. Cells beyond the
// grid read as black, as in the plain text. May write the cutoff bounds into
// `cutoffs`; both ramps must be non-empty. Returns false when the sink failed.
[[nodiscard]] bool writeAnsiArt(const pixelGrid& grid, long columns, long rows, cutoffSet& cutoffs,
                                const rampText& light, const rampText& dark, colourDepth depth, byteSink& out);
