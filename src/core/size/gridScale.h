// SPDX-License-Identifier: GPL-3.0-or-later
// The working copy of a picture made while its rows arrive, equal byte for
// byte to the toolkit's default Scale of the picture's stored colours: the
// truncated mean of each block when the grid divides the picture evenly in
// both directions, the nearest pixel in 16.16 fixed point otherwise. Alpha
// plays no part: a clear pixel's stored colour counts as any other's. Only the rows the grid reads
// need to be decoded, and only the grid is held.
#pragma once

#include "core/size/outputSize.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// A colour that pixels are laid over by their alpha before a grid is made.
struct backgroundColour {
    std::uint8_t red = 0, green = 0, blue = 0;
};

// `pixels` RGBA pixels laid over `under`, written back in place as RGB.
void layOver(std::uint8_t* rgba, std::size_t pixels, backgroundColour under);

// A conversion's grid; rows 0 asks for the rows that keep the picture's shape
// at columns / 2 characters. With `sized`, the grid is instead the art's size
// chosen from the picture's as the command-line converter chooses it, so that
// only the grid needs to leave the decoder whatever sizes were given.
struct gridRequest {
    gridRequest() = default;
    gridRequest(long gridColumns, long gridRows) : columns(gridColumns), rows(gridRows) {}
    explicit gridRequest(const sizeRequest& fromPicture) : sized(fromPicture) {}

    long columns = 0;
    long rows = 0;
    std::optional<sizeRequest> sized;
    std::optional<backgroundColour> background; // none: the colours as stored, whatever their alpha
    std::uint32_t frame = 0;                    // of an animation, from 0
    // Samples of each cell across and down, for a style that averages the
    // area under a cell itself; never more than the picture has (see
    // sampleGridFor), and 1 x 1 for the dialog's grid.
    std::uint16_t samplesAcross = 1;
    std::uint16_t samplesDown = 1;
};

// A grid's cells; 0 x 0 when there is no grid to make.
struct gridSize {
    long columns = 0;
    long rows = 0;
    bool empty() const { return columns <= 0 || rows <= 0; }
};

// The grid `wanted` asks for from a picture of that size; empty when there is
// none to make (no cells, or a grid the converters refuse).
gridSize gridSizeFor(const gridRequest& wanted, long pictureWidth, long pictureHeight);

// The most samples a grid of several samples a cell holds (2 Mpx): large
// art then asks the decoder for far less than a camera's picture, and takes
// about the dialog style's time and memory, with a sample or more a cell.
constexpr long maxSampleGridPixels = 2L << 20;

// The samples for `cells`: each axis `across` or `down` times the cells,
// yet no more than the picture's own pixels (and no fewer than the cells);
// beyond maxSampleGridPixels, the picture's size halved, quartered... until
// they fit or only the cells are left.
gridSize sampleGridFor(gridSize cells, long across, long down, long pictureWidth, long pictureHeight);

class gridScaler {
public:
    // Sizes must be positive and the grid must fit in memory.
    gridScaler(std::uint32_t pictureWidth, std::uint32_t pictureHeight, std::uint32_t columns, std::uint32_t rows);

    // The first picture row at or after `row` that the grid reads;
    // pictureHeight when none does.
    std::uint32_t nextNeededRow(std::uint32_t row) const;

    // One picture row of RGB bytes, or RGBA with `withAlpha`. Rows come in
    // increasing order; a row nextNeededRow passed over may be left out.
    void addRow(std::uint32_t row, const std::uint8_t* pixels, bool withAlpha = false);

    // columns x rows RGB, complete once every needed row was added.
    const std::vector<std::uint8_t>& grid() const { return cells; }
    std::vector<std::uint8_t> takeGrid() { return std::move(cells); }

private:
    void addAveragedRow(std::uint32_t row, const std::uint8_t* pixels, std::size_t step);
    void addSampledRow(std::uint32_t row, const std::uint8_t* pixels, std::size_t step);

    std::uint32_t height;
    std::uint32_t columns;
    bool averaging;
    std::uint32_t blockWidth = 1;
    std::uint32_t blockHeight = 1;
    std::vector<unsigned long> sums;         // one grid row's block sums
    std::vector<std::uint32_t> sourceColumn; // per grid column
    std::vector<std::uint32_t> sourceRow;    // per grid row, never decreasing
    std::vector<std::uint8_t> cells;
};
