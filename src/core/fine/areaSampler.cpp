// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fine/areaSampler.h"

#include <algorithm>
#include <cmath>

// Cuts pictureSize pixels into subCells equal spans of fractional width. For each span it lists
// the pixels it touches, weighted by their overlap and normalised to sum to 1. For example, 3
// pixels and 2 sub-cells give a width of 1.5; sub-cell 0 covers [0, 1.5), where pixel 0 overlaps
// by 1 and pixel 1 by 0.5, giving weights 2/3 and 1/3.
std::vector<areaSampler::span> areaSampler::spansOf(int pictureSize, int subCells)
{
    // Negative subCells gives no spans. An empty picture returns spans that keep first at 0 and
    // hold no weights.
    std::vector<span> spans(std::size_t(std::max(subCells, 0)));
    if (pictureSize <= 0)
        return spans;
    const double width = double(pictureSize) / double(subCells);
    for (int i = 0; i < subCells; ++i) {
        const double start = i * width, end = (i + 1) * width;
        span& covered = spans[std::size_t(i)];
        // The clamp keeps first inside the picture even if rounding puts start on its far edge.
        covered.first = std::min(int(std::floor(start)), pictureSize - 1);
        const int last = std::min(int(std::ceil(end)) - 1, pictureSize - 1);
        float total = 0;
        // Taking the max visits at least the first pixel, so every span gets one weight even if
        // rounding puts last before first.
        for (int pixel = covered.first; pixel <= std::max(last, covered.first); ++pixel) {
            const double overlap = std::min(end, pixel + 1.0) - std::max(start, double(pixel));
            covered.weights.push_back(float(std::max(overlap, 0.0)));
            total += covered.weights.back();
        }
        for (float& weight : covered.weights)
            weight = total > 0 ? weight / total : 1.0f / float(covered.weights.size());
    }
    return spans;
}

areaSampler::areaSampler(const pixelGrid& picture, int columns, int rows)
    : source(picture), cellColumns(std::max(columns, 0))
{
    // An unusable picture becomes an empty grid, which both sampling methods read as black.
    if (!picture.rgb || picture.width <= 0 || picture.height <= 0)
        source = pixelGrid();
    const long cellRows = std::max(rows, 0);
    // Halves the samples a cell takes while half of them would still reach the picture's size. For
    // example, starting at 4 with 10 columns on a 15-pixel-wide picture: 10*4/2 = 20 >= 15 halves
    // it to 2, then 10*2/2 = 10 < 15 stops, leaving 20 sample columns.
    while (samplesAcross > 1 && long(cellColumns) * samplesAcross / 2 >= long(source.width))
        samplesAcross /= 2;
    while (samplesDown > 1 && cellRows * samplesDown / 2 >= long(source.height))
        samplesDown /= 2;
    // across holds cellColumns*samplesAcross spans and down holds rows*samplesDown, so sample
    // column i belongs to cell i / samplesAcross.
    across = spansOf(source.width, cellColumns * samplesAcross);
    down = spansOf(source.height, int(cellRows) * samplesDown);
    // The leading 0 gives weightsFrom one more entry than there are sub-columns, so
    // weightsFrom[column + 1] is always the end of a column's weights.
    weightsFrom.push_back(0);
    for (const span& columnsUnder : across) {
        firstAcross.push_back(columnsUnder.first);
        weightsAcross.insert(weightsAcross.end(), columnsUnder.weights.begin(), columnsUnder.weights.end());
        weightsFrom.push_back(weightsAcross.size());
    }
}

template <typename value, typename pixelValues, typename storeValue>
void areaSampler::resampleRow(int row, pixelValues valuesOf, storeValue store) const
{
    // Each picture row under the cells is taken across once, however many
    // of their sample rows it lies under.
    const int top = down[std::size_t(row) * std::size_t(samplesDown)].first;
    // Span starts and ends only move down, so every picture row that any sample row of this cell
    // row needs lies between top and bottom.
    const span& lastUnder = down[(std::size_t(row) + 1) * std::size_t(samplesDown) - 1];
    const int bottom = lastUnder.first + int(lastUnder.weights.size()) - 1;
    const std::size_t subColumns = across.size();
    // taken holds each picture row from top to bottom already resampled across. The vertical pass
    // below then only mixes these rows.
    std::vector<value> pixels(std::size_t(source.width)), taken(std::size_t(bottom - top + 1) * subColumns);
    for (int y = top; y <= bottom; ++y) {
        // Pixels are three bytes each. valuesOf turns the whole row into one value a pixel before
        // the horizontal weights apply.
        valuesOf(source.rgb + std::size_t(y) * std::size_t(source.width) * 3, pixels);
        value* into = taken.data() + std::size_t(y - top) * subColumns;
        for (std::size_t column = 0; column < subColumns; ++column) {
            value sum = value();
            const value* pixel = pixels.data() + firstAcross[column];
            for (std::size_t k = weightsFrom[column]; k < weightsFrom[column + 1]; ++k)
                sum += *pixel++ * weightsAcross[k];
            into[column] = sum;
        }
    }
    std::vector<value> line(subColumns);
    // These are the sub-columns and sub-rows that each sample fills after halving; both are 1 when
    // no halving took place.
    const int repeatAcross = inkSubAcross / samplesAcross, repeatDown = inkSubDown / samplesDown;
    for (int sampleRow = 0; sampleRow < samplesDown; ++sampleRow) {
        const span& rowsUnder = down[std::size_t(row) * std::size_t(samplesDown) + std::size_t(sampleRow)];
        std::fill(line.begin(), line.end(), value());
        for (std::size_t k = 0; k < rowsUnder.weights.size(); ++k) {
            // Rows in taken are counted from top, not from the top of the picture.
            const value* from = taken.data() + std::size_t(rowsUnder.first + int(k) - top) * subColumns;
            const float weight = rowsUnder.weights[k];
            for (std::size_t column = 0; column < subColumns; ++column)
                line[column] += from[column] * weight;
        }
        const int firstSubRow = sampleRow * repeatDown;
        // Sample column `column` fills a repeatDown x repeatAcross block within its cell's
        // inkSubCells slots, which run row by row with inkSubAcross slots a row.
        for (std::size_t cell = 0, column = 0; cell < std::size_t(cellColumns); ++cell)
            for (int sample = 0; sample < samplesAcross; ++sample, ++column)
                for (int subRow = firstSubRow; subRow < firstSubRow + repeatDown; ++subRow)
                    for (int subColumn = sample * repeatAcross; subColumn < (sample + 1) * repeatAcross; ++subColumn)
                        store(cell * inkSubCells + std::size_t(subRow * inkSubAcross + subColumn), line[column]);
    }
}

namespace {

// Three channels summed together, for resampleRow.
struct channelSum {
    float red = 0, green = 0, blue = 0;
    channelSum& operator+=(const channelSum& other)
    {
        red += other.red, green += other.green, blue += other.blue;
        return *this;
    }
    // Addition in place and scaling by a weight are all that resampleRow asks of a value type.
    channelSum operator*(float weight) const { return {red * weight, green * weight, blue * weight}; }
};

} // namespace

void areaSampler::sampleRow(int row, std::vector<sampleColour>& out) const
{
    out.assign(std::size_t(cellColumns) * inkSubCells, sampleColour());
    // The early return matters: an empty picture's spans carry no weights, so resampleRow would
    // have no rows to read.
    if (!source.rgb)
        return;
    const auto channelsOf = [&](const unsigned char* pixel, std::vector<channelSum>& values) {
        for (channelSum& channels : values) {
            // Channel bytes are scaled to 0..1 as each pixel is read.
            channels = {float(pixel[0]) / 255.0f, float(pixel[1]) / 255.0f, float(pixel[2]) / 255.0f};
            pixel += 3;
        }
    };
    resampleRow<channelSum>(row, channelsOf, [&](std::size_t at, const channelSum& sum) {
        out[at] = sampleColour{sum.red, sum.green, sum.blue};
    });
}

void areaSampler::sampleValueRow(int row, const float (&valueOf)[256], std::vector<float>& out) const
{
    if (!source.rgb) {
        // An empty picture gives every sub-cell valueOf[0], the value for lightness 0.
        out.assign(std::size_t(cellColumns) * inkSubCells, valueOf[0]);
        return;
    }
    out.resize(std::size_t(cellColumns) * inkSubCells);
    const auto valuesOfRow = [&](const unsigned char* pixel, std::vector<float>& values) {
        for (float& one : values) {
            // The table lookup happens per pixel, before any averaging, so the sub-cells average
            // the mapped values rather than mapping averaged lightness.
            one = valueOf[lightnessByte(pixel)];
            pixel += 3;
        }
    };
    resampleRow<float>(row, valuesOfRow, [&](std::size_t at, float sum) { out[at] = sum; });
}
