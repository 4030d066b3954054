// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fine/twoColourCell.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this spread of the channels (squared, summed) a cell is flat.
constexpr float flatSpread = 2e-4f;

// The value is clamped to 0..1 and rounded to the nearest byte, so 0.5 becomes 128.
std::uint8_t channelByte(float value)
{
    return std::uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

cellColour colourOf(const sampleColour& colour)
{
    return cellColour{channelByte(colour.red), channelByte(colour.green), channelByte(colour.blue)};
}

// This averages the samples whose chosen flag equals side. When none match, the sum is returned as
// it started, undivided.
sampleColour meanOf(const sampleColour* samples, const bool* chosen, bool side)
{
    sampleColour sum;
    int count = 0;
    for (int i = 0; i < inkSubCells; ++i)
        if (chosen[i] == side) {
            sum.red += samples[i].red;
            sum.green += samples[i].green;
            sum.blue += samples[i].blue;
            ++count;
        }
    if (count > 0) {
        sum.red /= float(count);
        sum.green /= float(count);
        sum.blue /= float(count);
    }
    return sum;
}

// The distance is left squared, since it is only compared and summed.
float distance(const sampleColour& a, const sampleColour& b)
{
    const float red = a.red - b.red, green = a.green - b.green, blue = a.blue - b.blue;
    return red * red + green * green + blue * blue;
}

// The two colours of the cell, `dark` the one of lower lightness.
void twoMeans(const sampleColour* samples, sampleColour& dark, sampleColour& light)
{
    float sorted[inkSubCells];
    for (int i = 0; i < inkSubCells; ++i)
        sorted[i] = lightnessOf(samples[i]);
    // A partial sort is enough to find the median lightness, element 16 of the 32, which seeds the
    // split into lighter and darker halves.
    std::nth_element(sorted, sorted + inkSubCells / 2, sorted + inkSubCells);
    const float middle = sorted[inkSubCells / 2];
    bool lighter[inkSubCells];
    for (int i = 0; i < inkSubCells; ++i)
        lighter[i] = lightnessOf(samples[i]) >= middle;
    // These are three rounds of two-means. Each round recomputes both means and then moves every
    // sample to the nearer one, with ties going to dark.
    for (int round = 0; round < 3; ++round) {
        dark = meanOf(samples, lighter, false);
        light = meanOf(samples, lighter, true);
        for (int i = 0; i < inkSubCells; ++i)
            lighter[i] = distance(samples[i], light) < distance(samples[i], dark);
    }
}

// Ink and paper that, mixed by `coverage`, come nearest the samples.
void refit(const preparedGlyph& glyph, const sampleColour* samples, sampleColour& ink, sampleColour& paper)
{
    float aa = 0, ab = 0, bb = 0;
    sampleColour ax, bx, mean;
    for (int i = 0; i < inkSubCells; ++i) {
        const float a = glyph.coverage[i], b = 1.0f - a;
        aa += a * a;
        ab += a * b;
        bb += b * b;
        ax.red += a * samples[i].red, ax.green += a * samples[i].green, ax.blue += a * samples[i].blue;
        bx.red += b * samples[i].red, bx.green += b * samples[i].green, bx.blue += b * samples[i].blue;
        mean.red += samples[i].red, mean.green += samples[i].green, mean.blue += samples[i].blue;
    }
    const float determinant = aa * bb - ab * ab;
    // Coverage that is the same in every sub-cell makes the system singular: a space has a = 0, so
    // aa and ab are both 0. Both colours then take the mean.
    if (std::abs(determinant) < 1e-4f) {
        const float n = float(inkSubCells);
        ink = paper = sampleColour{mean.red / n, mean.green / n, mean.blue / n};
        return;
    }
    const auto solve = [&](float x, float y, float& inkChannel, float& paperChannel) {
        inkChannel = (bb * x - ab * y) / determinant;
        paperChannel = (aa * y - ab * x) / determinant;
    };
    solve(ax.red, bx.red, ink.red, paper.red);
    solve(ax.green, bx.green, ink.green, paper.green);
    solve(ax.blue, bx.blue, ink.blue, paper.blue);
}

// The sum of a[i] * b[i] over a cell, in eight lanes added in a fixed order,
// so it can run as vector instructions and still gives the same figure on
// every machine.
float dotProduct(const float* a, const float* b)
{
    constexpr int lanes = 8;
    static_assert(inkSubCells % lanes == 0);
    float lane[lanes] = {};
    for (int i = 0; i < inkSubCells; i += lanes)
        for (int j = 0; j < lanes; ++j)
            lane[j] += a[i + j] * b[i + j];
    return ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
}

// What is left of the samples' places along the axis, `toward`, when a
// glyph's coverage mixes two places on it: the least-squares pair, each held
// between the two colours, so a faint glyph cannot ask for colours beyond
// them. Everything comes from sums, so each glyph costs one pass.
float axisFitCost(float towardSum, float towardSquares, float cross, float coverageSum, float coverageSquares)
{
    const float n = float(inkSubCells);
    // This is zero when the glyph's coverage is even, and the fit then stays flat at the mean of
    // toward.
    const float varied = n * coverageSquares - coverageSum * coverageSum;
    float slope = 0, offset = towardSum / n;
    if (varied > 1e-6f) {
        slope = (n * cross - coverageSum * towardSum) / varied;
        offset = (towardSum - slope * coverageSum) / n;
    }
    // Paper sits where coverage is 0 and ink where it is 1. Clamping each to 0..1 keeps both
    // between the light and dark colours.
    const float paperAt = std::clamp(offset, 0.0f, 1.0f);
    const float inkAt = std::clamp(offset + slope, 0.0f, 1.0f);
    slope = inkAt - paperAt;
    offset = paperAt;
    // This is the expanded sum of (toward - offset - slope·coverage) squared, so no pass over the
    // sub-cells is needed. A glyph covering fully exactly where toward is 1, and nothing
    // elsewhere, costs 0.
    return towardSquares - 2 * slope * cross - 2 * offset * towardSum + slope * slope * coverageSquares +
           2 * slope * offset * coverageSum + n * offset * offset;
}

} // namespace

styledCell splitCell(const glyphChoices& choices, const sampleColour* samples)
{
    sampleColour mean;
    for (int i = 0; i < inkSubCells; ++i)
        mean.red += samples[i].red, mean.green += samples[i].green, mean.blue += samples[i].blue;
    mean.red /= float(inkSubCells), mean.green /= float(inkSubCells), mean.blue /= float(inkSubCells);
    float spread = 0;
    for (int i = 0; i < inkSubCells; ++i)
        spread += distance(samples[i], mean);
    styledCell cell;
    // The mean squared distance from the mean must reach 2e-4, a typical spread of about 0.014, or
    // roughly 3.6 of 255. Flatter cells, and any cell when there are no glyphs, keep the default
    // space in the mean colour.
    if (spread / float(inkSubCells) < flatSpread || choices.glyphs.empty()) {
        cell.ink = cell.paper = colourOf(mean);
        return cell;
    }
    sampleColour dark, light;
    twoMeans(samples, dark, light);
    const sampleColour axis{dark.red - light.red, dark.green - light.green, dark.blue - light.blue};
    const float axisLength = distance(dark, light);
    float toward[inkSubCells];
    float towardSum = 0, towardSquares = 0;
    for (int i = 0; i < inkSubCells; ++i) {
        // Projecting onto the light-to-dark axis and dividing by its squared length puts light at
        // 0 and dark at 1.
        const float along = (samples[i].red - light.red) * axis.red + (samples[i].green - light.green) * axis.green +
                            (samples[i].blue - light.blue) * axis.blue;
        // When the two means are equal there is no axis, and every sample sits at 0.
        toward[i] = axisLength > 0 ? std::clamp(along / axisLength, 0.0f, 1.0f) : 0.0f;
        towardSum += toward[i];
        towardSquares += toward[i] * toward[i];
    }
    const preparedGlyph* best = &choices.glyphs.front();
    float bestCost = INFINITY;
    for (const preparedGlyph& glyph : choices.glyphs) {
        const float cross = dotProduct(toward, glyph.coverage);
        const float cost = axisFitCost(towardSum, towardSquares, cross, glyph.coverageSum, glyph.coverageSquares);
        // The strict less-than keeps the first of equal costs, which is the lighter glyph, since
        // glyphs are kept lightest first.
        if (cost < bestCost) {
            bestCost = cost;
            best = &glyph;
        }
    }
    sampleColour ink, paper;
    // The colours are fitted again to the real samples rather than the clamped axis positions, and
    // only for the chosen glyph.
    refit(*best, samples, ink, paper);
    cell.glyph = best->glyph;
    cell.ink = colourOf(ink);
    cell.paper = colourOf(paper);
    // A space shows no ink, so its ink takes the paper's colour.
    if (cell.glyph == U' ')
        cell.ink = cell.paper;
    return cell;
}
