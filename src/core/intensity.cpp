#include "intensity.h"

#include <limits>

// The measures are defined on the x87 extended format; a platform whose long
// double is narrower (or wider) would silently give other integers.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the intensity measures need long double with a 64-bit significand (x87 extended)");

namespace {

// The weights are the doubles nearest to the decimals, not the nearest long
// doubles. Each product of a channel value with a weight has at most 61
// significant bits, so widening both factors makes the product exact.
int extendedMeasure(int first, int second, int third)
{
    using extended = long double;
    const double p = first * 0.29;
    const extended firstSum = extended(p) + extended(second) * extended(0.6);
    const double q = double(firstSum);
    const extended secondSum = extended(q) + extended(third) * extended(0.11);
    // Truncating a long double switches the x87 rounding mode twice, which is
    // slow on some machines; going through double and stepping back when that
    // rounded up gives the same whole part.
    int whole = int(double(secondSum));
    if (extended(whole) > secondSum)
        --whole;
    return whole;
}

// The inline measures index 256-entry tables; a stray value from a caller
// must not read past them.
int channel(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

} // namespace

int thresholdIntensity(int red, int green, int blue)
{
    return thresholdIntensityInline(channel(red), channel(green), channel(blue));
}

int rampIntensity(int red, int green, int blue)
{
    return rampIntensityInline(channel(red), channel(green), channel(blue));
}

int thresholdIntensityExtended(int red, int green, int blue)
{
    return extendedMeasure(red, blue, green);
}

int rampIntensityExtended(int red, int green, int blue)
{
    return extendedMeasure(red, green, blue);
}
