// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/cellRule.h"

#include <limits>

// The measures are defined on the x87 extended format; a platform whose long
// double is narrower (or wider) would silently give other integers.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the intensity measures need long double with a 64-bit significand (x87 extended)");

namespace cellRule {

namespace {

// Widening both factors makes each product exact: a channel value times a
// weight has at most 61 significant bits.
int measure(int first, int second, int third)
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

constexpr rgbColour black{0, 0, 0};
constexpr rgbColour white{255, 255, 255};

// The pixel behind cell (x, y), if the grid has one there.
bool pixelAt(const pixelGrid& grid, long x, long y, rgbColour* pixel)
{
    if (grid.rgb == nullptr || x >= grid.width || y >= grid.height)
        return false;
    const unsigned char* p = grid.rgb + (std::size_t(y) * std::size_t(grid.width) + std::size_t(x)) * 3;
    *pixel = rgbColour{p[0], p[1], p[2]};
    return true;
}

} // namespace

int thresholdIntensityByRule(int red, int green, int blue)
{
    return measure(red, blue, green);
}

int rampIntensityByRule(int red, int green, int blue)
{
    return measure(red, green, blue);
}

rgbColour afterTests(rgbColour pixel, const cutoffSet& cutoffs)
{
    if (thresholdIntensityByRule(pixel.red, pixel.green, pixel.blue) <= cutoffs.lower)
        pixel = black;
    if (thresholdIntensityByRule(pixel.red, pixel.green, pixel.blue) >= cutoffs.upper)
        pixel = white;
    return pixel;
}

void applyCutoffBounds(cutoffSet& cutoffs)
{
    if (cutoffs.upper < 1)
        cutoffs.upper = 1;
    if (cutoffs.lower > 254)
        cutoffs.lower = 254;
}

std::size_t rampIndex(double fraction, std::size_t length)
{
    if (length == 0)
        return 0;
    const std::size_t last = length - 1;
    const double x = double(last) * fraction;
    const double shifted = x + 0.5;
    // Truncation of anything below 1 (negatives included) gives 0; NaN fails
    // every comparison and lands here too.
    if (!(shifted >= 1.0))
        return 0;
    if (shifted >= double(last))
        return last;
    return std::size_t(shifted);
}

rampPick rampPosition(int rampIntensity, const cutoffSet& cutoffs, std::size_t lightLength, std::size_t darkLength)
{
    int t = rampIntensity;
    if (t > cutoffs.upper)
        t = cutoffs.upper;
    if (t < cutoffs.lower)
        t = cutoffs.lower;
    // Differences in 64 bits: the cutoffs are arbitrary ints when out of order
    // (a division by zero or a fraction outside 0..1 is then possible, and
    // rampIndex copes), and every such difference is still exact as a double.
    const bool light = t > cutoffs.median;
    const long long base = light ? cutoffs.median : cutoffs.lower;
    const long long top = light ? cutoffs.upper : cutoffs.median;
    const double fraction = double(t - base) / double(top - base);
    return rampPick{light, rampIndex(fraction, light ? lightLength : darkLength)};
}

rampPick textCell(rgbColour pixel, cutoffSet& cutoffs, std::size_t lightLength, std::size_t darkLength)
{
    const rgbColour tested = afterTests(pixel, cutoffs);
    applyCutoffBounds(cutoffs);
    return rampPosition(rampIntensityByRule(tested.red, tested.green, tested.blue), cutoffs, lightLength, darkLength);
}

rampPick missingTextCell(cutoffSet& cutoffs, std::size_t lightLength, std::size_t darkLength)
{
    applyCutoffBounds(cutoffs);
    return rampPosition(rampIntensityByRule(black.red, black.green, black.blue), cutoffs, lightLength, darkLength);
}

std::string pageCell(rgbColour colour)
{
    std::string cell;
    cell.reserve(pageCellStart.size() + 3 * 3 + 2 + pageCellEnd.size());
    cell += pageCellStart;
    cell += std::to_string(colour.red);
    cell += ',';
    cell += std::to_string(colour.green);
    cell += ',';
    cell += std::to_string(colour.blue);
    cell += pageCellEnd;
    return cell;
}

bool writeTextArtByRule(const pixelGrid& grid, long columns, long rows, cutoffSet& cutoffs, const rampText& light,
                        const rampText& dark, byteSink& out)
{
    bufferedWriter writer(out);
    for (long y = 0; y < rows; ++y) {
        for (long x = 0; x < columns; ++x) {
            rgbColour pixel{};
            const rampPick pick = pixelAt(grid, x, y, &pixel) ? textCell(pixel, cutoffs, light.size(), dark.size())
                                                              : missingTextCell(cutoffs, light.size(), dark.size());
            const rampText& ramp = pick.light ? light : dark;
            if (pick.index < ramp.size())
                writer.put(ramp[pick.index]);
        }
        writer.put(textLineEnd);
    }
    return writer.flush();
}

bool writeHtmlPageByRule(const pixelGrid& grid, long columns, long rows, const cutoffSet& cutoffs, byteSink& out)
{
    bufferedWriter writer(out);
    writer.put(pageHeader);
    for (long y = 0; y < rows; ++y) {
        for (long x = 0; x < columns; ++x) {
            rgbColour pixel{};
            writer.put(pageCell(pixelAt(grid, x, y, &pixel) ? afterTests(pixel, cutoffs) : black));
        }
        writer.put(pageRowEnd);
    }
    writer.put(pageFooter);
    return writer.flush();
}

} // namespace cellRule
