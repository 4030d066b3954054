// SPDX-License-Identifier: GPL-3.0-or-later
// The cell rule, written plainly: what each cell of the plain text and of the
// HTML page shows, and a writer for each format that applies it cell by cell.
// This is the definition. The writers the program calls (textArt.h,
// htmlPage.h) run the tuned kernels in kernels/, which
// tests/core/kernelParityTest.cpp pins to this file byte for byte.
//
// A cell, in either format: measure the pixel, apply the black and white
// tests, then
//   text: write the cutoff bounds back, measure again for the ramp, and pick
//         a character on the dark or the light ramp;
//   page: write the pixel's colour, as the tests left it, as an asterisk.
#pragma once

#include "core/rule/byteSink.h"
#include "core/rule/conversionTypes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace cellRule {

// One pixel; channels 0..255.
struct rgbColour {
    int red;
    int green;
    int blue;
};

// ---- The two measures ----------------------------------------------------
//
// Each is the whole part of a weighted sum, evaluated exactly as the program
// always has: the weights are the doubles nearest to 0.29, 0.6 and 0.11; the
// first two products are added in the x87 extended format and that sum is
// rounded to double; the third product is added in the extended format. The
// binary weights do not add up to 1, so white measures 254.

// For the black and white tests: red 0.29, blue 0.6, green 0.11.
int thresholdIntensityByRule(int red, int green, int blue);

// For the position on a ramp: red 0.29, green 0.6, blue 0.11.
int rampIntensityByRule(int red, int green, int blue);

// ---- The black and white tests (both formats) ----------------------------

// A pixel measuring at or below the lower cutoff turns black; then, measured
// again, a pixel at or above the upper cutoff turns white (so black turns
// white when the upper cutoff is 0 or less). The median plays no part.
rgbColour afterTests(rgbColour pixel, const cutoffSet& cutoffs);

// ---- The text cell -------------------------------------------------------

// Which character a text cell shows.
struct rampPick {
    bool light;        // on the light ramp, else on the dark one
    std::size_t index; // within that ramp (0 for an empty ramp)
};

// The cutoff bounds: an upper cutoff below 1 becomes 1, a lower one above 254
// becomes 254. They keep a light ramp's divisor positive and a dark ramp's
// range from starting above every intensity a pixel can measure. Each text
// cell writes them back into the cutoffs after its tests, so they hold for
// every later cell and for whoever handed the cutoffs in.
void applyCutoffBounds(cutoffSet& cutoffs);

// Position on a ramp of `length` characters for a fraction in 0..1: (length
// - 1) x fraction, plus 0.5, truncated, all in double precision. Always within
// 0..length-1, also for fractions outside 0..1 or NaN (which give 0).
std::size_t rampIndex(double fraction, std::size_t length);

// The character for a ramp intensity, with the cutoffs already bounded: the
// intensity is held within lower..upper; above the median it lies on the
// light ramp at (t - median) / (upper - median), otherwise on the dark ramp
// at (t - lower) / (median - lower).
rampPick rampPosition(int rampIntensity, const cutoffSet& cutoffs, std::size_t lightLength, std::size_t darkLength);

// A whole text cell: tests (with the cutoffs as they come), bounds, ramp
// intensity of the pixel as the tests left it, character.
rampPick textCell(rgbColour pixel, cutoffSet& cutoffs, std::size_t lightLength, std::size_t darkLength);

// A cell without a pixel (no picture, or outside a smaller grid) reads as
// black that the tests cannot change; the bounds are still written back.
rampPick missingTextCell(cutoffSet& cutoffs, std::size_t lightLength, std::size_t darkLength);

// ---- The page cell -------------------------------------------------------

// The cell's text for a colour: an asterisk in that colour, in decimal.
std::string pageCell(rgbColour colour);

// ---- The two formats around the cells ------------------------------------

inline constexpr std::string_view textLineEnd = "\r\n"; // after every line of cells

inline constexpr std::string_view pageHeader =
    "<html>\t<head><style>body{background-color: black; font-family: monospace;}</style></head><body><b>";
inline constexpr std::string_view pageCellStart = "<font style='color: RGB("; // red,green,blue follow
inline constexpr std::string_view pageCellEnd = ")'>*</font>";
inline constexpr std::string_view pageRowEnd = "<br />"; // after every row of cells
inline constexpr std::string_view pageFooter = "</body></html>";

// ---- Whole outputs, cell by cell -----------------------------------------
//
// Same arguments, results and bytes as ::writeTextArt and ::writeHtmlPage.
// Cell (x, y) reads pixel (x, y) of `grid` when the grid has one there;
// otherwise it is a missing cell (black that the tests cannot change). Both
// ramps should be non-empty; a pick on an empty ramp writes nothing.

// max(rows, 0) lines of max(columns, 0) text cells, each line ended by CR LF.
[[nodiscard]] bool writeTextArtByRule(const pixelGrid& grid, long columns, long rows, cutoffSet& cutoffs,
                                      const rampText& light, const rampText& dark, byteSink& out);

// The page header, max(rows, 0) rows of max(columns, 0) page cells, each row
// ended by "<br />", and the page footer: all on one line.
[[nodiscard]] bool writeHtmlPageByRule(const pixelGrid& grid, long columns, long rows, const cutoffSet& cutoffs,
                                       byteSink& out);

} // namespace cellRule
