// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/size/numberText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <system_error>

namespace {

constexpr long wholeMax = 2147483647L;
constexpr long wholeMin = -2147483647L - 1;

// The C library's isspace in the C locale. The user's locale must not widen
// this set, so it is spelt out instead of asking <cctype>.
bool isLeadingBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t skipLeadingBlanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && isLeadingBlank(text[at]))
        ++at;
    return at;
}

std::size_t skipDigits(std::string_view text, std::size_t at)
{
    while (at < text.size() && isDecimalDigit(text[at]))
        ++at;
    return at;
}

// strtod_l with a locale of its own is the only strtod that keeps the point as
// the separator while the program runs under a comma locale; created once and
// kept for the life of the process.
locale_t cLocale()
{
    static const locale_t c =
        newlocale(LC_ALL_MASK, "C", locale_t(0)); // NOLINT(modernize-use-nullptr): POSIX's no-locale
    return c;
}

} // namespace

long readWholeNumber(std::string_view text)
{
    std::size_t at = skipLeadingBlanks(text, 0);
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Accumulating stops growing once past the range, so any number of digits
    // is read without overflow and still lands on the nearest end.
    constexpr long long saturated = 2147483648LL;
    long long magnitude = 0;
    for (; at < text.size() && isDecimalDigit(text[at]); ++at) {
        if (magnitude < saturated)
            magnitude = magnitude * 10 + (text[at] - '0');
    }
    if (negative)
        return magnitude >= saturated ? wholeMin : -static_cast<long>(magnitude);
    return magnitude > wholeMax ? wholeMax : static_cast<long>(magnitude);
}

double readDecimalNumber(std::string_view text)
{
    // The grammar is matched here so that strtod never sees what it would take
    // beyond decimal notation: hex ("0x1p4"), "inf", "nan".
    const std::size_t start = skipLeadingBlanks(text, 0);
    std::size_t at = start;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const std::size_t intStart = at;
    at = skipDigits(text, at);
    bool anyDigit = at > intStart;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fracStart = at + 1;
        const std::size_t fracEnd = skipDigits(text, fracStart);
        if (anyDigit || fracEnd > fracStart) {
            anyDigit = true;
            at = fracEnd;
        }
    }
    if (!anyDigit)
        return 0.0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t expAt = at + 1;
        if (expAt < text.size() && (text[expAt] == '+' || text[expAt] == '-'))
            ++expAt;
        const std::size_t expEnd = skipDigits(text, expAt);
        if (expEnd > expAt)
            at = expEnd;
    }
    const std::string number(text.substr(start, at - start));
    return strtod_l(number.c_str(), nullptr, cLocale());
}

std::string formatFixed(double value)
{
    // to_chars writes the exact decimal expansion like printf, but never
    // consults the locale. The widest finite double takes 309 integer digits.
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return std::string();
    return std::string(buffer, result.ptr);
}

std::string formatWhole(long value)
{
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

double countToPercent(long count, long dimension)
{
    if (dimension == 0)
        return 0.0;
    return static_cast<double>(count) * 100.0 / static_cast<double>(dimension);
}

long percentToCount(double percent, long dimension)
{
    const double q = percent / 100.0;
    // Kept in extended precision on purpose: rounding the product to a double
    // first would turn 70 % of 10 (6.99999999999999995559...) into 7.
    const long double count = static_cast<long double>(dimension) * static_cast<long double>(q);
    if (std::isnan(count))
        return 0;
    if (count >= static_cast<long double>(wholeMax))
        return wholeMax;
    if (count <= static_cast<long double>(wholeMin))
        return wholeMin;
    return static_cast<long>(count);
}

std::string heightTextFor(long width, int imageWidth, int imageHeight)
{
    if (imageWidth == 0)
        return formatFixed(0.0);
    // The factor is rounded to a float on purpose; 800 x 600 must give
    // 45.000002, not 45.000000.
    const float factor = static_cast<float>(static_cast<double>(width) / static_cast<double>(imageWidth));
    return formatFixed(static_cast<double>(imageHeight) * static_cast<double>(factor));
}

std::string loadHeightText(int imageWidth, int imageHeight)
{
    return heightTextFor(60, imageWidth, imageHeight);
}

long heightLinesFor(long width, int imageWidth, int imageHeight)
{
    return readWholeNumber(heightTextFor(width, imageWidth, imageHeight));
}

long widthCharactersFor(long height, int imageWidth, int imageHeight)
{
    if (height <= 0 || imageWidth <= 0 || imageHeight <= 0)
        return 0;
    const double width = std::floor(double(height) * double(imageWidth) / double(imageHeight) + 0.5);
    if (width >= double(wholeMax))
        return wholeMax;
    return std::max(1L, long(width));
}
