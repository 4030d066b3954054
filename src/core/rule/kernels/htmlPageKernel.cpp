// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/kernels/htmlPageKernel.h"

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

using cellRule::pageCellEnd;
using cellRule::pageCellStart;
using cellRule::pageFooter;
using cellRule::pageHeader;
using cellRule::pageRowEnd;

constexpr std::size_t widestCell = pageCellStart.size() + 3 * 3 + 2 + pageCellEnd.size();

// A cell is three pieces, each one fixed-size store from a table of all 256
// channel values: the opening text with red and a comma, green and a comma,
// and blue with the closing text. Each piece's last byte, beyond its text,
// holds the length of the text; the stores that follow overwrite the rest.
template <std::size_t bytes>
struct alignas(bytes) piece {
    char text[bytes] = {};
    std::size_t size() const { return static_cast<unsigned char>(text[bytes - 1]); }
};

template <std::size_t bytes>
constexpr std::array<piece<bytes>, 256> makePieces(std::string_view before, std::string_view after)
{
    std::array<piece<bytes>, 256> table{};
    for (int v = 0; v < 256; ++v) {
        char* text = table[v].text;
        std::size_t at = 0;
        for (char c : before)
            text[at++] = c;
        if (v >= 100)
            text[at++] = char('0' + v / 100);
        if (v >= 10)
            text[at++] = char('0' + v / 10 % 10);
        text[at++] = char('0' + v % 10);
        for (char c : after)
            text[at++] = c;
        text[bytes - 1] = char(at);
    }
    return table;
}

constexpr std::array<piece<32>, 256> redPieces = makePieces<32>(pageCellStart, ",");
constexpr std::array<piece<8>, 256> greenPieces = makePieces<8>("", ",");
constexpr std::array<piece<16>, 256> bluePieces = makePieces<16>("", pageCellEnd);
static_assert(pageCellStart.size() + 4 < 32 && pageCellEnd.size() + 3 < 16,
              "a piece's text must leave room for its length");

char* putCell(char* at, unsigned red, unsigned green, unsigned blue)
{
    std::memcpy(at, redPieces[red].text, 32);
    at += redPieces[red].size();
    std::memcpy(at, greenPieces[green].text, 4);
    at += greenPieces[green].size();
    std::memcpy(at, bluePieces[blue].text, 16);
    return at + bluePieces[blue].size();
}

// What the black and white tests do to a pixel, as masks that keep a
// channel, clear it or fill it; indexed by testOutcome.
struct channelMasks {
    unsigned char keep;
    unsigned char fill;
};

constexpr channelMasks outcomeMasks[3] = {{0xFF, 0x00}, {0x00, 0x00}, {0x00, 0xFF}};

} // namespace

bool writeHtmlPageTuned(const pixelGrid& grid, long columns, long rows, const cutoffSet& cutoffs, byteSink& out)
{
    const std::size_t bufferSize = bufferedWriter::bufferSizeFor(
        double(std::max(rows, 0L)) * (double(std::max(columns, 0L)) * widestCell + pageRowEnd.size()) +
        pageHeader.size() + pageFooter.size());
    bufferedWriter writer(out, bufferSize);
    writer.put(pageHeader);

    // Without a working copy every pixel reads as black and the tests cannot
    // change it; cells outside a grid smaller than the output count as such.
    const bool havePixels = grid.rgb != nullptr && grid.width > 0 && grid.height > 0;
    const std::size_t gridWidth = havePixels ? std::size_t(grid.width) : 0;
    const long gridRows = havePixels ? grid.height : 0;
    const long pixelsPerRow = std::min<long>(std::max(columns, 0L), long(gridWidth));

    std::array<testOutcome, 256> byThreshold;
    for (int h = 0; h < 256; ++h)
        byThreshold[h] = testOutcomeOf(h, cutoffs);
    // The per-sum table pays for itself only over many cells. Pixels that
    // surely keep their colour all read its one extra entry, so that the
    // table takes up little of the cache.
    constexpr long manyCells = 1 << 16;
    constexpr int keptEntry = maxWeightedSum + 1;
    const keptSums kept = keptThresholdSums(cutoffs);
    std::unique_ptr<testOutcome[]> bySum;
    if (pixelsPerRow > 0 && gridRows > 0 && double(columns) * double(rows) >= manyCells) {
        bySum.reset(new testOutcome[keptEntry + 1]);
        tabulateByWeightedSum(
            bySum.get(), [&](int h) { return byThreshold[h]; }, testOutcome::undecided);
        bySum[keptEntry] = testOutcome::keepsColour;
    }
    const testOutcome* const outcomeBySum = bySum.get();
    const long runCells = std::max<long>(1, long(writer.capacity() / widestCell));

    for (long y = 0; y < rows; ++y) {
        const long inGrid = y < gridRows ? pixelsPerRow : 0;
        for (long x = 0; x < columns;) {
            const long end = std::min(columns, x + runCells);
            const long gridEnd = std::min(end, std::max(inGrid, x));
            char* at = writer.reserve(std::size_t(end - x) * widestCell);
            if (x < gridEnd) {
                const unsigned char* p = grid.rgb + (std::size_t(y) * gridWidth + std::size_t(x)) * 3;
                for (; x < gridEnd; ++x, p += 3) {
                    testOutcome outcome = testOutcome::undecided;
                    if (outcomeBySum != nullptr) {
                        const int sum = thresholdWeightedSum(p[0], p[1], p[2]);
                        outcome = outcomeBySum[sum > kept.above && sum < kept.below ? keptEntry : sum];
                    }
                    if (outcome == testOutcome::undecided)
                        outcome = byThreshold[thresholdIntensityTuned(p[0], p[1], p[2])];
                    const channelMasks m = outcomeMasks[static_cast<int>(outcome)];
                    at = putCell(at, (p[0] & m.keep) | m.fill, (p[1] & m.keep) | m.fill, (p[2] & m.keep) | m.fill);
                }
            }
            for (; x < end; ++x)
                at = putCell(at, 0, 0, 0);
            writer.commit(at);
            if (!writer.ok())
                return false;
        }
        writer.put(pageRowEnd);
        if (!writer.ok())
            return false;
    }
    writer.put(pageFooter);
    return writer.flush();
}

} // namespace kernels
