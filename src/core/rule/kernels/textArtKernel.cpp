// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/kernels/textArtKernel.h"

#include "core/rule/kernels/blackWhiteTests.h"
#include "core/rule/kernels/intensityKernel.h"
#include "core/rule/kernels/weightedSums.h"

#include "core/rule/cellRule.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace kernels {

namespace {

// One ramp character, stored so that the common case (at most four bytes) is
// a single fixed-size copy.
struct glyph {
    char bytes[4] = {};
    const char* longBytes = nullptr; // set only for entries of more than 4 bytes
    std::size_t size = 0;
};

glyph glyphOf(const rampText& ramp, std::size_t index)
{
    glyph g;
    if (index >= ramp.size())
        return g; // an empty ramp writes nothing rather than reading past it
    const std::string& entry = ramp[index];
    g.size = entry.size();
    if (g.size <= sizeof g.bytes)
        std::memcpy(g.bytes, entry.data(), g.size);
    else
        g.longBytes = entry.data();
    return g;
}

char* putGlyph(char* at, const glyph& g)
{
    std::memcpy(at, g.bytes, sizeof g.bytes);
    return at + g.size;
}

char* putAnyGlyph(char* at, const glyph& g)
{
    if (g.longBytes == nullptr)
        return putGlyph(at, g);
    std::memcpy(at, g.longBytes, g.size);
    return at + g.size;
}

// Values in the per-sum tables besides the cell values 0..255.
constexpr std::uint16_t keepsColour = 0x100;
constexpr std::uint16_t undecided = 0x200;

// The cell rule as tables, worked out once per conversion after the cutoff
// bounds are in place. A cell's value is its character's byte when every
// character the rule can pick is one byte, and otherwise a ramp intensity
// that stands for its character.
class cellTables {
public:
    // The per-sum tables pay for themselves only over many cells.
    cellTables(const cutoffSet& cutoffs, const rampText& light, const rampText& dark, bool withSumTables)
    {
        // Equal values must mean equal characters; a run of intensities on
        // one character shares the value of its first intensity.
        cellRule::rampPick previous{};
        for (int t = 0; t < 256; ++t) {
            const cellRule::rampPick pick = cellRule::rampPosition(t, cutoffs, light.size(), dark.size());
            glyphs[t] = glyphOf(pick.light ? light : dark, pick.index);
            singleBytes = singleBytes && glyphs[t].size == 1 && glyphs[t].longBytes == nullptr;
            const bool sameAsPrevious = t > 0 && pick.index == previous.index && pick.light == previous.light;
            runStart[t] = sameAsPrevious ? runStart[t - 1] : std::uint16_t(t);
            previous = pick;
        }
        for (int t = 0; t < 256; ++t)
            valueOfRamp[t] = singleBytes ? static_cast<unsigned char>(glyphs[t].bytes[0]) : runStart[t];
        // A pixel that the tests change is black or white, whose ramp
        // intensity is fixed.
        for (int h = 0; h < 256; ++h) {
            const testOutcome outcome = testOutcomeOf(h, cutoffs);
            forcedRamp[h] = outcome == testOutcome::turnsBlack   ? rampIntensityTuned(0, 0, 0)
                            : outcome == testOutcome::turnsWhite ? rampIntensityTuned(255, 255, 255)
                                                                 : -1;
        }
        if (withSumTables) {
            bySum.reset(new std::uint16_t[2 * (maxWeightedSum + 1)]);
            tabulateByWeightedSum(
                bySum.get(), [&](int t) { return valueOfRamp[t]; }, undecided);
            tabulateByWeightedSum(
                bySum.get() + thresholdPart,
                [&](int h) { return forcedRamp[h] < 0 ? keepsColour : valueOfRamp[forcedRamp[h]]; }, undecided);
        }
        const keptSums kept = keptThresholdSums(cutoffs);
        keepAbove = kept.above;
        keepBelow = kept.below;
    }

    // The rule with both measures in full.
    std::uint16_t exactValue(int red, int green, int blue) const
    {
        const int forced = forcedRamp[thresholdIntensityTuned(red, green, blue)];
        return valueOfRamp[forced < 0 ? rampIntensityTuned(red, green, blue) : forced];
    }

    // The values by weighted sum: first by the ramp sum, for pixels that keep
    // their colour, then from `thresholdPart` on by the threshold sum, for
    // the others. Handed out as a plain pointer so that a loop can keep it in
    // a register: its stores through char pointers could otherwise alias this
    // object and force a reload per cell.
    static constexpr int thresholdPart = maxWeightedSum + 1;
    const std::uint16_t* sumTable() const { return bySum.get(); }
    int keepsAbove() const { return keepAbove; }
    int keepsBelow() const { return keepBelow; }

    const glyph& glyphForIntensity(int rampIntensity) const { return glyphs[rampIntensity]; }
    // Only where not every character is one byte: a value is then an intensity.
    const glyph& glyphOfValue(std::uint16_t v) const { return glyphs[v]; }
    bool bytesOnly() const { return singleBytes; }

private:
    std::array<glyph, 256> glyphs;
    std::array<std::uint16_t, 256> runStart{};
    std::array<std::uint16_t, 256> valueOfRamp{};
    std::array<int, 256> forcedRamp{};
    std::unique_ptr<std::uint16_t[]> bySum;
    int keepAbove = 0;
    int keepBelow = 0;
    bool singleBytes = true;
};

// The loops come in several forms so that one-byte characters, the usual
// case, are a single store, and large outputs use the per-sum tables.
template <bool bytesOnly>
char* putValue(char* at, std::uint16_t v, const cellTables& tables)
{
    if constexpr (bytesOnly) {
        *at = char(v);
        return at + 1;
    } else {
        return putAnyGlyph(at, tables.glyphOfValue(v));
    }
}

// A cell's value through the table by weighted sum, falling back on the full
// rule for the few pixels whose sums sit exactly on a change of character.
inline std::uint16_t valueBySum(const std::uint16_t* bySum, int index, const unsigned char* pixel,
                                const cellTables& tables)
{
    const std::uint16_t v = bySum[index];
    if (__builtin_expect(v >= keepsColour, 0))
        return tables.exactValue(pixel[0], pixel[1], pixel[2]);
    return v;
}

template <bool bytesOnly, bool bySums>
char* putCells(char* at, const unsigned char* pixels, long count, const cellTables& tables)
{
    long i = 0;
    const std::uint16_t* const bySum = tables.sumTable();
    const int keepAbove = tables.keepsAbove();
    const int keepBelow = tables.keepsBelow();
    if constexpr (bySums) {
        // The sums of 32 pixels at a time, then a look-up each.
        std::uint16_t thresholdSums[32];
        std::uint16_t rampSums[32];
        std::uint16_t indices[32];
        for (; i + 32 <= count; i += 32, pixels += 96) {
            weightedSumsOf32(pixels, thresholdSums, rampSums);
            sumTableIndicesOf32(thresholdSums, rampSums, indices, keepAbove, keepBelow, cellTables::thresholdPart);
            if constexpr (bytesOnly) {
                // One test per 32 cells for the rare values the sums leave
                // open, which are then put right one by one.
                unsigned seen = 0;
                for (int j = 0; j < 32; ++j) {
                    const std::uint16_t v = bySum[indices[j]];
                    seen |= v;
                    at[j] = char(v);
                }
                if (__builtin_expect(seen >= keepsColour, 0))
                    for (int j = 0; j < 32; ++j)
                        at[j] = char(valueBySum(bySum, indices[j], pixels + 3 * j, tables));
                at += 32;
            } else {
                for (int j = 0; j < 32; ++j)
                    at = putValue<bytesOnly>(at, valueBySum(bySum, indices[j], pixels + 3 * j, tables), tables);
            }
        }
    }
    for (; i < count; ++i, pixels += 3) {
        std::uint16_t v;
        if (bySums) {
            const int index = sumTableIndex(thresholdWeightedSum(pixels[0], pixels[1], pixels[2]),
                                            rampWeightedSum(pixels[0], pixels[1], pixels[2]), keepAbove, keepBelow,
                                            cellTables::thresholdPart);
            v = valueBySum(bySum, index, pixels, tables);
        } else {
            v = tables.exactValue(pixels[0], pixels[1], pixels[2]);
        }
        at = putValue<bytesOnly>(at, v, tables);
    }
    return at;
}

char* putRepeated(char* at, const glyph& g, long count)
{
    for (long i = 0; i < count; ++i)
        at = putAnyGlyph(at, g);
    return at;
}

} // namespace

bool writeTextArtTuned(const pixelGrid& grid, long columns, long rows, cutoffSet& cutoffs, const rampText& light,
                       const rampText& dark, byteSink& out)
{
    std::size_t widest = 0;
    for (const rampText* ramp : {&light, &dark})
        for (const std::string& entry : *ramp)
            widest = std::max(widest, entry.size());
    const std::size_t glyphRoom = std::max(widest, sizeof(glyph::bytes));
    const std::size_t bufferSize = bufferedWriter::bufferSizeFor(
        double(std::max(rows, 0L)) * (double(std::max(columns, 0L)) * double(glyphRoom) + 2));
    bufferedWriter writer(out, bufferSize);
    if (columns <= 0 || rows <= 0) {
        for (long y = 0; y < rows && writer.ok(); ++y)
            writer.put(cellRule::textLineEnd);
        return writer.flush();
    }

    // Without a working copy every pixel reads as black and the tests cannot
    // change it; cells outside a grid smaller than the output count as such.
    const bool havePixels = grid.rgb != nullptr && grid.width > 0 && grid.height > 0;
    const std::size_t gridWidth = havePixels ? std::size_t(grid.width) : 0;
    const long gridRows = havePixels ? grid.height : 0;
    const long pixelsPerRow = std::min<long>(columns, long(gridWidth));
    const auto rowStart = [&](long y) { return grid.rgb + std::size_t(y) * gridWidth * 3; };
    const int missingPixelIntensity = rampIntensityTuned(0, 0, 0);

    // The first cell's tests see the cutoffs as they came; the bounds it writes
    // hold for every later cell, and only from then on can the tables be used.
    cellRule::rampPick firstPick;
    if (gridRows > 0 && pixelsPerRow > 0) {
        const unsigned char* p = rowStart(0);
        firstPick = cellRule::textCell({p[0], p[1], p[2]}, cutoffs, light.size(), dark.size());
    } else {
        firstPick = cellRule::missingTextCell(cutoffs, light.size(), dark.size());
    }
    const glyph first = glyphOf(firstPick.light ? light : dark, firstPick.index);
    constexpr long manyCells = 1 << 16;
    const bool bySums = gridRows > 0 && pixelsPerRow > 0 && double(columns) * double(rows) >= manyCells;
    const cellTables tables(cutoffs, light, dark, bySums);
    const glyph& missing = tables.glyphForIntensity(missingPixelIntensity);
    const bool bytesOnly = tables.bytesOnly();

    const long runCells = std::max<long>(1, long(writer.capacity() / glyphRoom));

    for (long y = 0; y < rows; ++y) {
        const long inGrid = y < gridRows ? pixelsPerRow : 0;
        long x = 0;
        if (y == 0) {
            writer.commit(putAnyGlyph(writer.reserve(glyphRoom), first));
            x = 1;
        }
        while (x < columns) {
            const long end = std::min(columns, x + runCells);
            const long gridEnd = std::min(end, std::max(inGrid, x));
            char* at = writer.reserve(std::size_t(end - x) * glyphRoom);
            if (x < gridEnd) {
                const unsigned char* pixels = rowStart(y) + x * 3;
                const long count = gridEnd - x;
                if (bytesOnly)
                    at = bySums ? putCells<true, true>(at, pixels, count, tables)
                                : putCells<true, false>(at, pixels, count, tables);
                else
                    at = bySums ? putCells<false, true>(at, pixels, count, tables)
                                : putCells<false, false>(at, pixels, count, tables);
            }
            at = putRepeated(at, missing, end - gridEnd);
            writer.commit(at);
            x = end;
            if (!writer.ok())
                return false;
        }
        writer.put(cellRule::textLineEnd);
        if (!writer.ok())
            return false;
    }
    return writer.flush();
}

} // namespace kernels
