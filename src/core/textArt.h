// The plain-text picture: the cell rule (black and white tests, cutoff
// bounds), the ramp index and the writer of the whole text.
#pragma once

#include "byteSink.h"
#include "conversionTypes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Splits UTF-8 text into characters (a malformed byte counts as one character).
rampText splitRamp(std::string_view utf8);

// The built-in ramps, used whenever a ramp field and its stored setting are empty.
extern const char* const defaultLightRamp; // "*+~-. ", ending in a space
extern const char* const defaultDarkRamp;  // "#RP&$"

// Position on a ramp of `length` characters for a fraction in 0..1: n x
// fraction rounded half up, both steps in double precision. Always within
// 0..length-1, also for fractions outside 0..1 or NaN (which give 0).
std::size_t rampIndex(double fraction, std::size_t length);

// Applies the cell rule to one pixel and returns the index of its character in
// `light` (when *onLightRamp is set) or `dark`. May write the cutoff bounds
// into `cutoffs`, which then hold for every later cell.
std::size_t cellRampIndex(int red, int green, int blue, cutoffSet& cutoffs,
                          std::size_t lightLength, std::size_t darkLength, bool* onLightRamp);

// The tests leave a pixel alone when its threshold intensity lies above the
// lower cutoff and below the upper one. A pixel whose threshold weighted sum
// (see intensity.h) lies strictly between `above` and `below` surely does.
struct keptSums {
    int above;
    int below;
};
keptSums keptThresholdSums(const cutoffSet& cutoffs);

// The largest output grid the converters accept (cells plus line ends).
constexpr long long maxGridCells = 100'000'000;

// Whether `rows` lines of `columns` cells can be produced (both may be zero or
// negative, which gives empty lines or no lines).
bool gridSizeFits(long long columns, long long rows);

// Writes max(rows,0) lines of max(columns,0) characters, each line ended by CR
// LF. `grid` must be columns x rows when it holds pixels. Both ramps must be
// non-empty. Returns false when the sink failed (the output is then incomplete).
bool writeTextArt(const pixelGrid& grid, long columns, long rows, cutoffSet& cutoffs,
                  const rampText& light, const rampText& dark, byteSink& out);
