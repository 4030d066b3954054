// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/size/numberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Expected result of readDecimalNumber for exponents too large for a double, and input to
// formatFixed's infinity cases.
const double inf = std::numeric_limits<double>::infinity();

// Reference text from the C library's "%f", which follows the current locale; it is compared with
// formatFixed and shows whether the comma locale took effect.
std::string printfFixed(double value)
{
    // "%f" of DBL_MAX prints 309 integer digits; with a sign, the point, six decimals and the NUL
    // that is 318 bytes, so 400 is enough for every value tested.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// Puts the process back into the C locale however the test ends.
struct localeScope {
    // Runs even when an ASSERT returns early, so the tests after it, which compare with strtod,
    // strtol and printf, still see the C locale.
    ~localeScope() { std::setlocale(LC_ALL, "C"); }
};

} // namespace

// The cases show base 10 only ("0x10" stops at the x), one optional sign, leading blanks skipped,
// and a result clamped to the 32-bit range, not long's: "4294967296" gives 2147483647.
TEST(numberText, wholeNumbersReadLikeStrtolClampedTo32Bits)
{
    struct row {
        const char* text;
        long value;
    };
    const row cases[] = {
        {"abc", 0},
        {"", 0},
        {"12px", 12},
        {"45.000000", 45},
        {"  -7", -7},
        {"\t\n\v\f\r 8", 8},
        {"+3", 3},
        {"007", 7},
        {"1e2", 1},
        {"0x10", 0},
        {"-", 0},
        {"+-3", 0},
        {"- 5", 0},
        {"2147483647", 2147483647L},
        {"2147483648", 2147483647L},
        {"4294967296", 2147483647L},
        {"99999999999999999999999999", 2147483647L},
        {"-2147483648", -2147483647L - 1},
        {"-2147483649", -2147483647L - 1},
        {"-4294967296", -2147483647L - 1},
        {"-99999999999999999999999999", -2147483647L - 1},
    };
    for (const row& c : cases)
        EXPECT_EQ(readWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

// Exponents are taken, but hex, "inf" and "nan" read as 0; an incomplete exponent such as "1e+"
// stops before the e and gives 1.0. Overflow gives plus or minus infinity and underflow gives 0;
// the comma in "2,5" ends the number.
TEST(numberText, decimalNumbersReadInDecimalNotationOnly)
{
    struct row {
        const char* text;
        double value;
    };
    const row cases[] = {
        {"1e2", 100.0}, {"1E3", 1000.0},    {"50.", 50.0},  {".5", 0.5},       {"-.5", -0.5},      {"+.5e1", 5.0},
        {"5.e1", 50.0}, {"50.5", 50.5},     {"0.1", 0.1},   {"  2.5abc", 2.5}, {"1.5e+2x", 150.0}, {"1e", 1.0},
        {"1e+", 1.0},   {"1e-", 1.0},       {"1ex", 1.0},   {"2,5", 2.0},      {"0x1p4", 0.0},     {"0x", 0.0},
        {"inf", 0.0},   {"-infinity", 0.0}, {"nan", 0.0},   {".", 0.0},        {".e1", 0.0},       {"-", 0.0},
        {"abc", 0.0},   {"", 0.0},          {"1e999", inf}, {"-1e999", -inf},  {"1e-999", 0.0},
    };
    for (const row& c : cases)
        EXPECT_EQ(readDecimalNumber(c.text), c.value) << '"' << c.text << '"';
}

// Over an alphabet that has no hex, "inf" or "nan" to offer, the readers must
// agree with the C library exactly (the tests run in the C locale).
TEST(numberText, readersAgreeWithTheCLibraryOnEveryShortText)
{
    // Digits, a point, an exponent letter, both signs, two blanks and a letter that stops any
    // number; nine symbols over lengths 0 to 5 give 1+9+81+729+6561+59049 = 66430 texts.
    const std::string alphabet = "05.e+- \tz";
    std::string text;
    std::size_t combinations = 1;
    // combinations is 9 to the power of length, multiplied after each length is done.
    for (int length = 0; length <= 5; ++length, combinations *= alphabet.size()) {
        for (std::size_t n = 0; n < combinations; ++n) {
            text.clear();
            // Writes n in base 9, lowest digit first, one symbol per digit: n = 10 at length 2 is
            // 1·9+1, which gives "55".
            for (std::size_t k = n, i = 0; i < std::size_t(length); ++i, k /= alphabet.size())
                text += alphabet[k % alphabet.size()];
            // ASSERT rather than EXPECT stops at the first disagreement instead of reporting
            // thousands; no text of five symbols reaches the 32-bit clamp, so plain strtol is the
            // right reference.
            ASSERT_EQ(readDecimalNumber(text), std::strtod(text.c_str(), nullptr)) << '"' << text << '"';
            ASSERT_EQ(readWholeNumber(text), std::strtol(text.c_str(), nullptr, 10)) << '"' << text << '"';
        }
    }
}

// The view is shorter than the literal: "2.5e3" cut to three bytes must give 2.5, not 2500, and
// "7e" cut to one gives 7.
TEST(numberText, readersStopAtTheEndOfTheView)
{
    // The field text need not be NUL-terminated right after the number.
    EXPECT_EQ(readWholeNumber(std::string_view("123456", 3)), 123);
    EXPECT_EQ(readDecimalNumber(std::string_view("2.5e3", 3)), 2.5);
    EXPECT_EQ(readDecimalNumber(std::string_view("7e", 1)), 7.0);
}

// Both directions of the size fields, from the typed text to the partner's text.
TEST(numberText, sizeFieldConversions)
{
    struct countRow {
        const char* count;
        long dimension;
        const char* percent;
    };
    // Percent is count over dimension times 100: 60 of 640 gives 9.375. "1e2" reads as the whole
    // number 1, giving 0.15625; "4294967296" clamps to 2147483647 before dividing; a zero
    // dimension gives 0 rather than an infinity.
    const countRow toPercent[] = {
        {"60", 640, "9.375000"},
        {"-10", 640, "-1.562500"},
        {"abc", 640, "0.000000"},
        {"12px", 640, "1.875000"},
        {"1e2", 640, "0.156250"},
        {"45.000000", 480, "9.375000"},
        {"1", 3, "33.333333"},
        {"4294967296", 640, "335544319.843750"},
        {"-4294967296", 1, "-214748364800.000000"},
        {"60", 0, "0.000000"},
    };
    for (const countRow& c : toPercent)
        EXPECT_EQ(formatFixed(countToPercent(readWholeNumber(c.count), c.dimension)), c.percent)
            << c.count << " of " << c.dimension;

    struct percentRow {
        const char* percent;
        long dimension;
        const char* count;
    };
    // Count is percent of dimension, truncated toward zero and clamped to the 32-bit range: 29 %
    // of 100 gives 28 and 70 % of 10 gives 6, just under the whole number. A percent that reads as
    // 0 ("0x1p4", "inf") gives 0, and a zero dimension gives 0 even for an infinite percent.
    const percentRow toCount[] = {
        {"50", 640, "320"},
        {"29", 100, "28"},
        {"-29", 100, "-28"},
        {"70", 10, "6"},
        {"50.5", 640, "323"},
        {"100", 640, "640"},
        {"1e2", 640, "640"},
        {"0x1p4", 640, "0"},
        {"inf", 640, "0"},
        {"1e12", 640, "2147483647"},
        {"-1e12", 640, "-2147483648"},
        {"1e999", 640, "2147483647"},
        {"-1e999", 640, "-2147483648"},
        {"1e999", 0, "0"},
        {"50", 0, "0"},
    };
    for (const percentRow& c : toCount)
        EXPECT_EQ(formatWhole(percentToCount(readDecimalNumber(c.percent), c.dimension)), c.count)
            << c.percent << " % of " << c.dimension;
}

TEST(numberText, percentToCountKeepsTheProductInExtendedPrecision)
{
    // Truncation happens right at the range ends without rounding across them.
    EXPECT_EQ(percentToCount(100.0, 2147483647L), 2147483647L);
    // The negative end is reached exactly: -100 % of 2147483647 keeps every digit.
    EXPECT_EQ(percentToCount(-100.0, 2147483647L), -2147483647L);
    // A negative dimension with a positive percent lands exactly on the 32-bit minimum,
    // -2147483648, without being clamped past it.
    EXPECT_EQ(percentToCount(200.0, -1073741824L), -2147483647L - 1);
    // In double, 0.7 x 10 rounds up to exactly 7.
    EXPECT_EQ(percentToCount(70.0, 10), 6);
    // The sign of the dimension carries into the count: half of -640 is -320.
    EXPECT_EQ(percentToCount(50.0, -640), -320);
}

TEST(numberText, formatFixedMatchesPrintf)
{
    // Covers negative zero, values that round to zero, numbers needing hundreds of digits (1e300,
    // DBL_MAX), the smallest subnormal and both infinities, each compared with printf in the C
    // locale.
    const double values[] = {
        0.0,     -0.0,     1.0,     -1.5,     0.1,  9.375, -1.5625, 123456789.123456789,
        5e-7,    2.5e-6,   1e-7,    -1e-7,    1e15, 1e300, -1e300,  2147483647.0,
        DBL_MAX, -DBL_MAX, DBL_MIN, 4.9e-324, inf,  -inf,
    };
    for (double v : values)
        EXPECT_EQ(formatFixed(v), printfFixed(v)) << v;
    // The minus sign stays on negative zero and on tiny negatives that round to zero, as printf
    // does.
    EXPECT_EQ(formatFixed(-0.0), "-0.000000");
    EXPECT_EQ(formatFixed(-1e-7), "-0.000000");
    EXPECT_EQ(formatFixed(9.375), "9.375000");
}

TEST(numberText, formatWholeMatchesPrintf)
{
    struct row {
        long value;
        const char* text;
    };
    // The last case needs a 64-bit long; its magnitude cannot be negated within long, so the
    // digits must be produced without that negation.
    const row cases[] = {
        {0, "0"},
        {320, "320"},
        {-28, "-28"},
        {2147483647L, "2147483647"},
        {-2147483647L - 1, "-2147483648"},
        {std::numeric_limits<long>::min(), "-9223372036854775808"},
    };
    for (const row& c : cases)
        EXPECT_EQ(formatWhole(c.value), c.text);
}

TEST(numberText, loadHeightUsesASinglePrecisionFactor)
{
    struct row {
        int width, height;
        const char* text;
    };
    // The expected texts fit a factor of 60 per image width held in single precision: 60/800
    // rounds to about 0.0750000030, and times 600 that is 45.000002. A zero width or height gives
    // 0.
    const row cases[] = {
        {640, 480, "45.000000"}, {800, 600, "45.000002"}, {100, 100, "60.000002"},
        {7, 10, "85.714283"},    {60, 1, "1.000000"},     {1, 1, "60.000000"},
        {640, 0, "0.000000"},    {0, 480, "0.000000"},    {0, 0, "0.000000"},
    };
    for (const row& c : cases)
        EXPECT_EQ(loadHeightText(c.width, c.height), c.text) << c.width << " x " << c.height;
}

TEST(numberText, widthForAHeightKeepsTheProportions)
{
    struct row {
        long height;
        int imageWidth, imageHeight;
        long width;
    };
    // Width is height times image width over image height, rounded half up: 30 × 640/480 = 40 and
    // 3 × 5/2 = 7.5 gives 8. At least one character is kept (1 × 1/1000 gives 1); a zero or
    // negative height or a zero image side gives 0; overflow clamps to 2147483647.
    const row cases[] = {
        {30, 640, 480, 40}, {0, 640, 480, 0}, {-5, 640, 480, 0},
        {10, 0, 480, 0},    {10, 640, 0, 0},  {1, 1, 3, 1},
        {1, 1, 1000, 1},    {3, 5, 2, 8},     {1'000'000'000, 100000, 1, 2147483647},
    };
    for (const row& c : cases)
        EXPECT_EQ(widthCharactersFor(c.height, c.imageWidth, c.imageHeight), c.width)
            << c.height << " lines of " << c.imageWidth << " x " << c.imageHeight;
}

TEST(numberText, pointIsTheSeparatorUnderACommaLocale)
{
    localeScope restore;
    // The locale has to exist on the test machine; without it nothing below would test anything.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing; the test setup must generate it";
    // Confirms the C library now writes a comma, so the point in the results below comes from the
    // readers and writers themselves.
    ASSERT_EQ(printfFixed(2.5), "2,500000") << "the locale does not use the comma";

    EXPECT_EQ(formatFixed(2.5), "2.500000");
    EXPECT_EQ(formatFixed(-1.5625), "-1.562500");
    EXPECT_EQ(formatFixed(1234567.0), "1234567.000000");
    EXPECT_EQ(formatWhole(1234567), "1234567");
    EXPECT_EQ(readDecimalNumber("50.5"), 50.5);
    // Even where the comma is the locale's separator, it still ends the number, so reading does
    // not follow strtod in this locale.
    EXPECT_EQ(readDecimalNumber("2,5"), 2.0);
    EXPECT_EQ(readDecimalNumber(".5e1"), 5.0);
    EXPECT_EQ(readWholeNumber("1.234"), 1);
    EXPECT_EQ(loadHeightText(800, 600), "45.000002");
    EXPECT_EQ(formatFixed(countToPercent(readWholeNumber("60"), 640)), "9.375000");
}
