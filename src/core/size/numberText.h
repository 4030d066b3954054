// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers in text fields: lenient reading (the leading number counts, the rest
// is ignored) and printf-style writing, always with the point as the decimal
// separator whatever the user's locale.
#pragma once

#include <string>
#include <string_view>

// Like strtol in base 10: leading blanks, an optional sign, digits. No number
// reads as 0; values beyond the 32-bit signed range read as its nearest end.
long readWholeNumber(std::string_view text);

// Like strtod in the C locale, decimal notation only: leading blanks, an
// optional sign, digits with an optional point and fraction, an optional
// exponent. Hex, "inf" and "nan" read as 0; overflow gives +-infinity.
double readDecimalNumber(std::string_view text);

// printf "%f" / "%lf": fixed notation, six decimals.
std::string formatFixed(double value);

// printf "%ld" / "%d".
std::string formatWhole(long value);

// Count field -> percent: (count x 100) / dimension in double precision; 0 when
// the dimension is 0.
double countToPercent(long count, long dimension);

// Percent field -> count: q = percent / 100 rounded to double, dimension x q
// with a 64-bit significand, truncated toward zero, clamped to 32 bits.
long percentToCount(double percent, long dimension);

// The height that keeps a picture's proportions at a width of `width`
// characters: the factor width / imageWidth kept in single precision, height x
// factor formatted with "%f". An image load writes it for width 60.
std::string heightTextFor(long width, int imageWidth, int imageHeight);

// heightTextFor(60, ...): the height field written on an image load.
std::string loadHeightText(int imageWidth, int imageHeight);

// heightTextFor read back as the field would be: the whole lines it names.
long heightLinesFor(long width, int imageWidth, int imageHeight);

// The width in characters that keeps a picture's proportions at a height of
// `height` lines, the other way round from heightLinesFor: height x
// imageWidth / imageHeight rounded half up, at least 1 for a positive height,
// clamped to 32 bits. 0 when the picture or the height is empty.
long widthCharactersFor(long height, int imageWidth, int imageHeight);
