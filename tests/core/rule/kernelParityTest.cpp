// SPDX-License-Identifier: GPL-3.0-or-later
// The tuned kernels (src/core/kernels/) against the plain rule (cellRule.h):
// the two measures for every colour, and both writers byte for byte on whole
// grids: cutoffs in order and out of it, ramps of one to hundreds of
// characters and of one to several bytes each, widths on either side of the
// kernels' 32-pixel steps, grids small enough for the cell-by-cell path and
// large enough for the tables by weighted sum, pictures smaller than the
// output and no picture at all.
#include "core/rule/cellRule.h"
#include "core/rule/htmlPage.h"
#include "core/rule/intensity.h"
#include "core/rule/kernels/intensityKernel.h"
#include "core/rule/kernels/weightedSums.h"
#include "core/rule/textArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// What a naive port would write: every product and sum rounded to double.
int plainDouble(int first, int second, int third) { return int(first * 0.29 + second * 0.6 + third * 0.11); }

// The kernels rely on this: the decimal weighted sum decides the measure
// except at its multiples of 100, where one less is possible.
bool decidedBySum(int measure, int weightedSum)
{
    const int n = weightedSum / 100;
    return measure == n || (weightedSum % 100 == 0 && n > 0 && measure == n - 1);
}

// A picture held by the test, with the grid view the writers take.
struct picture {
    int w, h;
    std::vector<unsigned char> data;
    pixelGrid grid() const { return pixelGrid{w, h, data.data()}; }
};

picture noise(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(std::size_t(width) * height * 3);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
    return picture{width, height, std::move(bytes)};
}

void addColour(std::vector<unsigned char>& bytes, int red, int green, int blue)
{
    bytes.push_back(static_cast<unsigned char>(red));
    bytes.push_back(static_cast<unsigned char>(green));
    bytes.push_back(static_cast<unsigned char>(blue));
}

// The colours whose weighted sums (both, or the threshold sum only) are whole
// multiples of 100, the only ones where the sums leave a measure open, then
// every grey, in rows of 333 padded with black: about 340,000 cells, or
// 170,000 with the threshold sum only.
picture makeColoursOnMultiples(bool rampSumsToo)
{
    std::vector<unsigned char> bytes;
    for (int red = 0; red < 256; ++red)
        for (int green = 0; green < 256; ++green)
            for (int blue = 0; blue < 256; ++blue)
                if (kernels::thresholdWeightedSum(red, green, blue) % 100 == 0 ||
                    (rampSumsToo && kernels::rampWeightedSum(red, green, blue) % 100 == 0))
                    addColour(bytes, red, green, blue);
    for (int v = 0; v < 256; ++v)
        addColour(bytes, v, v, v);
    const int width = 333;
    const int height = int((bytes.size() / 3 + width - 1) / width);
    bytes.resize(std::size_t(width) * height * 3, 0);
    return picture{width, height, std::move(bytes)};
}

const cutoffSet cutoffSets[] = {
    {0, 100, 256},
    {30, 60, 200},
    {0, 1, 2},
    {253, 254, 255},
    {254, 255, 256},
    {100, 50, 20},
    {200, 100, 3},
    {-5, -5, -5},
    {0, 100, 0},
    {-1, 0, 0},
    {260, 270, 280},
    {300, 400, 500},
    {50, 50, 50},
    {28, 100, 153},
    {73, 100, 154},
    {37, 121, 199},
    {27, 50, 73},
    {INT_MIN, 0, INT_MAX},
    {INT_MAX, INT_MIN, INT_MIN},
};

std::string cutoffsText(const cutoffSet& c)
{
    return "cutoffs " + std::to_string(c.lower) + " " + std::to_string(c.median) + " " + std::to_string(c.upper);
}

struct rampPair {
    const char* what;
    std::string light, dark;
};

std::string characterRun(int first, int count)
{
    std::string text;
    for (int c = first; c < first + count; ++c) {
        if (c < 0x80) {
            text += char(c);
        } else {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        }
    }
    return text;
}

const std::vector<rampPair>& rampPairs()
{
    static const std::vector<rampPair> pairs = {
        {"the built-in ramps", defaultLightRamp, defaultDarkRamp},
        {"one character each", "x", "y"},
        {"a trailing space, two characters", "ab ", "cd"},
        {"three-byte blocks", "abcdefg", "\xE2\x96\x88\xE2\x96\x93\xE2\x96\x92"},
        {"fifty characters and one", characterRun('A', 50), "#"},
        {"two to seven bytes a character", "\xC2\xB7\xE2\x96\x91\xF0\x9F\x98\x80 ", "<dark/>\xC3\xA9"},
        {"127 one-byte characters", characterRun(1, 127), characterRun(1, 127)},
        {"300 two-byte characters", characterRun(0x100, 300), characterRun(0x300, 300)},
    };
    return pairs;
}

// Equal bytes, or where they part.
::testing::AssertionResult sameBytes(const std::string& kernel, const std::string& rule)
{
    if (kernel == rule)
        return ::testing::AssertionSuccess();
    const auto at = std::mismatch(kernel.begin(), kernel.end(), rule.begin(), rule.end()).first - kernel.begin();
    return ::testing::AssertionFailure() << "the kernel's " << kernel.size() << " bytes and the rule's " << rule.size()
                                         << " part at byte " << at << ": kernel \""
                                         << kernel.substr(std::size_t(at), 60) << "\", rule \""
                                         << rule.substr(std::size_t(at), 60) << "\"";
}

void expectTextParity(const pixelGrid& grid, long columns, long rows, const cutoffSet& cutoffs, const rampPair& ramps,
                      const std::string& where)
{
    const rampText light = splitRamp(ramps.light);
    const rampText dark = splitRamp(ramps.dark);
    // Room for the whole output at once: the test's time goes to the writers.
    std::size_t widest = 1;
    for (const rampText* ramp : {&light, &dark})
        for (const std::string& character : *ramp)
            widest = std::max(widest, character.size());
    const std::size_t size = std::size_t(std::max(rows, 0L)) * (std::size_t(std::max(columns, 0L)) * widest + 2);
    cutoffSet byRule = cutoffs;
    stringSink rule;
    rule.bytes.reserve(size);
    EXPECT_TRUE(cellRule::writeTextArtByRule(grid, columns, rows, byRule, light, dark, rule));
    cutoffSet byKernel = cutoffs;
    stringSink kernel;
    kernel.bytes.reserve(size);
    EXPECT_TRUE(writeTextArt(grid, columns, rows, byKernel, light, dark, kernel));
    const std::string context = where + ", " + cutoffsText(cutoffs) + ", " + ramps.what;
    EXPECT_TRUE(sameBytes(kernel.bytes, rule.bytes)) << context;
    EXPECT_EQ(byKernel.lower, byRule.lower) << context;
    EXPECT_EQ(byKernel.median, byRule.median) << context;
    EXPECT_EQ(byKernel.upper, byRule.upper) << context;
}

void expectPageParity(const pixelGrid& grid, long columns, long rows, const cutoffSet& cutoffs,
                      const std::string& where)
{
    const std::size_t size = 200 + std::size_t(std::max(rows, 0L)) * (std::size_t(std::max(columns, 0L)) * 42 + 6);
    stringSink rule;
    rule.bytes.reserve(size);
    EXPECT_TRUE(cellRule::writeHtmlPageByRule(grid, columns, rows, cutoffs, rule));
    stringSink kernel;
    kernel.bytes.reserve(size);
    EXPECT_TRUE(writeHtmlPage(grid, columns, rows, cutoffs, kernel));
    EXPECT_TRUE(sameBytes(kernel.bytes, rule.bytes)) << where << ", " << cutoffsText(cutoffs);
}

// An output grid over a picture (or none).
struct outputShape {
    std::string what;
    pixelGrid grid;
    long columns, rows;
};

// Below 65,536 cells the kernels take the cell-by-cell path; widths on
// either side of 32 and its multiples, one row, one column, nothing.
std::vector<outputShape> smallShapes()
{
    static const picture p = noise(97, 9, 5);
    const auto of = [](int width, int height) { return pixelGrid{width, height, p.data.data()}; };
    std::vector<outputShape> shapes;
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{1, 1}, {1, 7}, {7, 1}, {31, 3}, {32, 2}, {33, 3}, {64, 2}, {95, 3}, {97, 9}})
        shapes.push_back({std::to_string(w) + " x " + std::to_string(h), of(w, h), w, h});
    shapes.push_back({"no cells", of(5, 5), 0, 0});
    shapes.push_back({"empty lines", of(5, 5), 0, 3});
    shapes.push_back({"negative columns", of(5, 5), -4, 2});
    shapes.push_back({"negative rows", of(5, 5), 4, -2});
    shapes.push_back({"no picture", pixelGrid(), 5, 3});
    shapes.push_back({"picture smaller than the output", of(33, 4), 40, 6});
    shapes.push_back({"picture larger than the output", of(97, 9), 40, 5});
    shapes.push_back({"picture without columns", of(0, 5), 4, 3});
    return shapes;
}

// Large enough for the tables by weighted sum.
std::vector<outputShape> largeShapes()
{
    static const picture wide = noise(301, 219, 11);    // 65,919 cells, 301 = 9 x 32 + 13
    static const picture tall = noise(32, 2100, 12);    // exactly 32 a row
    static const picture column = noise(1, 70000, 13);  // one cell a row
    static const picture smaller = noise(250, 250, 14); // under a 300 x 260 output
    static const picture larger = noise(400, 200, 15);  // over a 350 x 190 output
    return {
        {"noise 301 x 219", wide.grid(), 301, 219},
        {"noise 32 x 2100", tall.grid(), 32, 2100},
        {"noise 1 x 70000", column.grid(), 1, 70000},
        {"noise 250 x 250 in 300 x 260", smaller.grid(), 300, 260},
        {"noise 400 x 200 in 350 x 190", larger.grid(), 350, 190},
        {"no picture, 300 x 300", pixelGrid(), 300, 300},
    };
}

} // namespace

// One pass over every colour: the kernels' measures, and the public ones that
// run them, against the plain definition; the premise of the tables by
// weighted sum; and the figures that tell the definition from a naive port.
TEST(kernelParity, measuresForEveryColour)
{
    long thresholdMismatches = 0;
    long rampMismatches = 0;
    long sumMismatches = 0;
    long thresholdDiffersFromDouble = 0;
    long rampDiffersFromDouble = 0;
    int highest = 0;
    for (int red = 0; red < 256; ++red) {
        for (int green = 0; green < 256; ++green) {
            for (int blue = 0; blue < 256; ++blue) {
                const int threshold = cellRule::thresholdIntensityByRule(red, green, blue);
                const int ramp = cellRule::rampIntensityByRule(red, green, blue);
                thresholdMismatches += threshold != kernels::thresholdIntensityTuned(red, green, blue);
                rampMismatches += ramp != kernels::rampIntensityTuned(red, green, blue);
                thresholdMismatches += threshold != thresholdIntensity(red, green, blue);
                rampMismatches += ramp != rampIntensity(red, green, blue);
                sumMismatches += !decidedBySum(threshold, kernels::thresholdWeightedSum(red, green, blue));
                sumMismatches += !decidedBySum(ramp, kernels::rampWeightedSum(red, green, blue));
                thresholdDiffersFromDouble += threshold != plainDouble(red, blue, green);
                rampDiffersFromDouble += ramp != plainDouble(red, green, blue);
                highest = std::max({highest, threshold, ramp});
            }
        }
    }
    EXPECT_EQ(thresholdMismatches, 0);
    EXPECT_EQ(rampMismatches, 0);
    EXPECT_EQ(sumMismatches, 0);
    EXPECT_EQ(thresholdDiffersFromDouble, 110785);
    EXPECT_EQ(rampDiffersFromDouble, 110785);
    EXPECT_EQ(highest, 254);
}

// The 32-pixel steps, in the form this build uses and in the portable form,
// against the per-pixel formulas.
TEST(kernelParity, stepsOf32Pixels)
{
    using sumsFunction = void (*)(const unsigned char*, std::uint16_t*, std::uint16_t*);
    using indicesFunction = void (*)(const std::uint16_t*, const std::uint16_t*, std::uint16_t*, int, int, int);
    const struct {
        const char* what;
        sumsFunction sums;
        indicesFunction indices;
    } forms[] = {
        {"portable", kernels::portable::weightedSumsOf32, kernels::portable::sumTableIndicesOf32},
#if defined(__SSE2__)
        {"SSE2", kernels::sse2::weightedSumsOf32, kernels::sse2::sumTableIndicesOf32},
#endif
        {"this build's", kernels::weightedSumsOf32, kernels::sumTableIndicesOf32},
    };
    // Noise, then the extremes: black, white, each channel alone at full.
    picture p = noise(32, 64, 21);
    const unsigned char extremes[] = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    std::copy(std::begin(extremes), std::end(extremes), p.data.begin());
    const int keptBounds[][2] = {{0, 25600}, {10000, 15000}, {25600, 0}, {2900, 2900}};
    for (const auto& form : forms) {
        for (int row = 0; row < p.h; ++row) {
            const unsigned char* rgb = p.data.data() + std::size_t(row) * 96;
            std::uint16_t thresholdSums[32];
            std::uint16_t rampSums[32];
            form.sums(rgb, thresholdSums, rampSums);
            for (int i = 0; i < 32; ++i) {
                const unsigned char* px = rgb + 3 * i;
                ASSERT_EQ(thresholdSums[i], kernels::thresholdWeightedSum(px[0], px[1], px[2]))
                    << form.what << " " << row << " " << i;
                ASSERT_EQ(rampSums[i], kernels::rampWeightedSum(px[0], px[1], px[2]))
                    << form.what << " " << row << " " << i;
            }
            for (const auto& bounds : keptBounds) {
                std::uint16_t indices[32];
                form.indices(thresholdSums, rampSums, indices, bounds[0], bounds[1], kernels::maxWeightedSum + 1);
                for (int i = 0; i < 32; ++i)
                    ASSERT_EQ(indices[i], kernels::sumTableIndex(thresholdSums[i], rampSums[i], bounds[0], bounds[1],
                                                                 kernels::maxWeightedSum + 1))
                        << form.what << " " << row << " " << i << " kept " << bounds[0] << ".." << bounds[1];
            }
        }
    }
}

TEST(kernelParity, textOnSmallGrids)
{
    for (const outputShape& shape : smallShapes())
        for (const cutoffSet& cutoffs : cutoffSets)
            for (const rampPair& ramps : rampPairs())
                expectTextParity(shape.grid, shape.columns, shape.rows, cutoffs, ramps, shape.what);
}

// Every cutoff set on one large grid, with ramps of one-byte characters and
// with ramps of longer ones (the two forms of the kernel's loops); every pair
// of ramps with a few cutoff sets; the other large shapes with fewer still.
TEST(kernelParity, textOnLargeGrids)
{
    const std::vector<outputShape> shapes = largeShapes();
    const std::vector<rampPair>& ramps = rampPairs();
    const outputShape& first = shapes[0];
    for (const cutoffSet& cutoffs : cutoffSets)
        for (const rampPair& pair : {ramps[0], ramps[5]})
            expectTextParity(first.grid, first.columns, first.rows, cutoffs, pair, first.what);
    for (const rampPair& pair : ramps)
        for (const cutoffSet& cutoffs : {cutoffSets[1], cutoffSets[5]})
            expectTextParity(first.grid, first.columns, first.rows, cutoffs, pair, first.what);
    for (std::size_t i = 1; i < shapes.size(); ++i)
        for (const cutoffSet& cutoffs : {cutoffSets[0], cutoffSets[9]})
            expectTextParity(shapes[i].grid, shapes[i].columns, shapes[i].rows, cutoffs, ramps[i % 2 ? 3 : 0],
                             shapes[i].what);
}

// The colours where the tables by weighted sum hand over to the full
// measures, under cutoffs that put a change of character on many of them.
TEST(kernelParity, textOnColoursOnMultiples)
{
    const picture p = makeColoursOnMultiples(true);
    const std::vector<rampPair>& ramps = rampPairs();
    const struct {
        cutoffSet cutoffs;
        const rampPair& ramps;
    } cases[] = {
        {{0, 100, 256}, ramps[0]}, {{37, 121, 199}, ramps[4]},  {{30, 60, 200}, ramps[3]},
        {{100, 50, 20}, ramps[7]}, {{253, 254, 255}, ramps[5]},
    };
    for (const auto& c : cases)
        expectTextParity(p.grid(), p.w, p.h, c.cutoffs, c.ramps, "colours on multiples");
}

TEST(kernelParity, pageOnSmallGrids)
{
    for (const outputShape& shape : smallShapes())
        for (const cutoffSet& cutoffs : cutoffSets)
            expectPageParity(shape.grid, shape.columns, shape.rows, cutoffs, shape.what);
}

// The page takes only the lower and upper cutoffs.
TEST(kernelParity, pageOnLargeGrids)
{
    const std::vector<outputShape> shapes = largeShapes();
    for (const cutoffSet& cutoffs :
         {cutoffSets[0], cutoffSets[2], cutoffSets[5], cutoffSets[8], cutoffSets[13], cutoffSets[18]})
        expectPageParity(shapes[0].grid, shapes[0].columns, shapes[0].rows, cutoffs, shapes[0].what);
    for (std::size_t i = 1; i < shapes.size(); ++i)
        expectPageParity(shapes[i].grid, shapes[i].columns, shapes[i].rows, cutoffSets[i % 2 ? 5 : 0], shapes[i].what);
}

TEST(kernelParity, pageOnColoursOnMultiples)
{
    const picture p = makeColoursOnMultiples(false);
    for (const cutoffSet& cutoffs : {cutoffSet{97, 100, 154}, cutoffSet{200, 100, 3}, cutoffSet{27, 50, 73}})
        expectPageParity(p.grid(), p.w, p.h, cutoffs, "colours on multiples");
}
