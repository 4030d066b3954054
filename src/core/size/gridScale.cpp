// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/size/gridScale.h"

#include "core/size/numberText.h"
#include "core/size/outputSize.h"

#include <algorithm>
#include <climits>

namespace {

// With `sized`, the art's width is doubled into grid columns, and a width that would overflow
// becomes 0 so the grid is refused. Otherwise the columns must be positive and the rows must not
// be negative. Rows 0 take their count from heightLinesFor at half the columns: 80 columns ask for
// the lines of 40 characters.
gridSize cellsAsked(const gridRequest& wanted, long pictureWidth, long pictureHeight)
{
    if (wanted.sized) {
        const artSize art = chooseArtSize(*wanted.sized, int(pictureWidth), int(pictureHeight));
        // A width beyond half the longest line is refused below either way.
        const long columns = art.width > 0 && art.width <= LONG_MAX / 2 ? 2 * art.width : 0;
        return gridSize{columns, art.rows};
    }
    if (wanted.columns <= 0 || wanted.rows < 0)
        return gridSize();
    const long rows =
        wanted.rows > 0 ? wanted.rows : heightLinesFor(wanted.columns / 2, int(pictureWidth), int(pictureHeight));
    return gridSize{wanted.columns, rows};
}

} // namespace

gridSize gridSizeFor(const gridRequest& wanted, long pictureWidth, long pictureHeight)
{
    // The picture's sizes must fit in an int, because chooseArtSize and heightLinesFor take ints.
    if (pictureWidth <= 0 || pictureHeight <= 0 || pictureWidth > INT_MAX || pictureHeight > INT_MAX)
        return gridSize();
    const gridSize cells = cellsAsked(wanted, pictureWidth, pictureHeight);
    if (cells.empty() || cells.rows > INT_MAX || cells.columns > INT_MAX || !gridSizeFits(cells.columns, cells.rows))
        return gridSize();
    // Sampling is only worked out when a cell asks for more than one sample on some axis.
    if (wanted.samplesAcross > 1 || wanted.samplesDown > 1)
        return sampleGridFor(cells, wanted.samplesAcross, wanted.samplesDown, pictureWidth, pictureHeight);
    return cells;
}

gridSize sampleGridFor(gridSize cells, long across, long down, long pictureWidth, long pictureHeight)
{
    // Each axis is count times `times`, capped at the picture and never below count. With 100
    // cells, 3 samples and a picture 250 wide this gives 250; with a picture 80 wide it gives 100.
    const auto axis = [](long count, long times, long picture) {
        return std::max(count, std::min(count * std::max(times, 1L), picture));
    };
    long columns = axis(cells.columns, across, pictureWidth), rows = axis(cells.rows, down, pictureHeight);
    // Over the budget, the picture's size halved until the samples fit: the
    // sizes a JPEG decoder makes at a fraction of its work (decodeScaledFor),
    // each pixel the mean of its block.
    for (long halved = 2; double(columns) * double(rows) > double(maxSampleGridPixels); halved *= 2) {
        const long fewerColumns = std::max(cells.columns, std::min(columns, (pictureWidth + halved - 1) / halved));
        const long fewerRows = std::max(cells.rows, std::min(rows, (pictureHeight + halved - 1) / halved));
        if (fewerColumns == columns && fewerRows == rows)
            break; // down to the cells
        columns = fewerColumns;
        rows = fewerRows;
    }
    return gridSize{columns, rows};
}

gridScaler::gridScaler(std::uint32_t pictureWidth, std::uint32_t pictureHeight, std::uint32_t gridColumns,
                       std::uint32_t gridRows)
    : height(pictureHeight), columns(gridColumns),
      // A picture of the grid's size is its own grid: sampling copies it.
      averaging(pictureWidth % gridColumns == 0 && pictureHeight % gridRows == 0 && pictureWidth >= gridColumns &&
                pictureHeight >= gridRows && !(pictureWidth == gridColumns && pictureHeight == gridRows)),
      cells(std::size_t(gridColumns) * gridRows * 3)
{
    // Each block is summed per channel over its whole height. There is one sum for each channel of
    // each grid column.
    if (averaging) {
        blockWidth = pictureWidth / gridColumns;
        blockHeight = pictureHeight / gridRows;
        sums.assign(std::size_t(gridColumns) * 3, 0);
        return;
    }
    // The toolkit steps by (size << 16) / grid size, adding the step once a
    // cell; a product gives the same sums.
    const std::uint64_t columnStep = (std::uint64_t(pictureWidth) << 16) / gridColumns;
    const std::uint64_t rowStep = (std::uint64_t(pictureHeight) << 16) / gridRows;
    sourceColumn.resize(gridColumns);
    for (std::uint32_t i = 0; i < gridColumns; ++i)
        sourceColumn[i] = std::uint32_t((i * columnStep) >> 16);
    sourceRow.resize(gridRows);
    for (std::uint32_t j = 0; j < gridRows; ++j)
        sourceRow[j] = std::uint32_t((j * rowStep) >> 16);
}

// When averaging, every picture row feeds a block, so the row itself is next. When sampling, the
// search relies on sourceRow never decreasing.
std::uint32_t gridScaler::nextNeededRow(std::uint32_t row) const
{
    if (averaging)
        return std::min(row, height);
    const auto next = std::lower_bound(sourceRow.begin(), sourceRow.end(), row);
    return next == sourceRow.end() ? height : *next;
}

void gridScaler::addRow(std::uint32_t row, const std::uint8_t* pixels, bool withAlpha)
{
    // Rows past the picture's height are ignored.
    if (row >= height)
        return;
    if (averaging)
        addAveragedRow(row, pixels, withAlpha ? 4 : 3);
    else
        addSampledRow(row, pixels, withAlpha ? 4 : 3);
}

void gridScaler::addAveragedRow(std::uint32_t row, const std::uint8_t* pixels, std::size_t step)
{
    for (std::uint32_t x = 0; x < columns; ++x)
        for (std::uint32_t inBlock = 0; inBlock < blockWidth; ++inBlock) {
            // Every pixel's stored colour counts, whatever its alpha: the
            // mean of the block, transparency playing no part.
            const std::uint8_t* pixel = pixels + step * (std::size_t(x) * blockWidth + inBlock);
            for (int channel = 0; channel < 3; ++channel)
                sums[3 * std::size_t(x) + channel] += pixel[channel];
        }
    // A block row is written only after its last picture row. With blockHeight 3, rows 0 to 2
    // build grid row 0. This needs every row, given in order.
    if ((row + 1) % blockHeight != 0)
        return;
    // A 2 x 3 block whose red values sum to 1000 gives 1000 / 6, which truncates to 166.
    const unsigned long counted = (unsigned long)blockWidth * blockHeight;
    std::uint8_t* out = cells.data() + std::size_t(row / blockHeight) * columns * 3;
    for (std::size_t i = 0; i < sums.size(); ++i) {
        // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): averaging blocks hold a pixel at least
        out[i] = std::uint8_t(sums[i] / counted);
        sums[i] = 0;
    }
}

void gridScaler::addSampledRow(std::uint32_t row, const std::uint8_t* pixels, std::size_t step)
{
    const auto first = std::lower_bound(sourceRow.begin(), sourceRow.end(), row);
    // When the grid has more rows than the picture, several grid rows share one source row, and
    // all of them are filled from it. Height 2 over 4 grid rows gives the source rows 0, 0, 1, 1.
    for (auto at = first; at != sourceRow.end() && *at == row; ++at) {
        std::uint8_t* out = cells.data() + std::size_t(at - sourceRow.begin()) * columns * 3;
        for (std::uint32_t i = 0; i < columns; ++i) {
            const std::uint8_t* pixel = pixels + step * sourceColumn[i];
            out[3 * i] = pixel[0];
            out[3 * i + 1] = pixel[1];
            out[3 * i + 2] = pixel[2];
        }
    }
}

void layOver(std::uint8_t* rgba, std::size_t pixels, backgroundColour under)
{
    const int background[3] = {under.red, under.green, under.blue};
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* from = rgba + 4 * i;
        const int alpha = from[3];
        std::uint8_t composed[3];
        for (int channel = 0; channel < 3; ++channel)
            composed[channel] = std::uint8_t((from[channel] * alpha + background[channel] * (255 - alpha) + 127) / 255);
        // RGB pixel i is written at 3i, never past the unread RGBA pixel i at 4i. The colour is
        // composed first, so no input is overwritten before it is read.
        std::copy(composed, composed + 3, rgba + 3 * i);
    }
}
