// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fine/fineArt.h"

#include "core/fine/glyphChooser.h"
#include "core/fine/twoColourCell.h"

#include <algorithm>
#include <thread>

namespace {

// Row `row` of `art`, the picture's row `pictureRow`.
void pageRow(const glyphChoices& choices, const std::vector<float>& wanted, int row, int pictureRow, toneDither& dither,
             styledArt& art)
{
    // Each cell's glyph comes from its inkSubCells wanted shares plus the dither's shift. The
    // difference between the ink asked for and the glyph's ink goes back to the dither for the
    // cells that follow.
    for (int column = 0; column < art.columns; ++column) {
        const glyphPick pick = chooseGlyph(choices, wanted.data() + std::size_t(column) * inkSubCells,
                                           dither.shiftFor(column, pictureRow, choices.step));
        // row counts within the band, while pictureRow counts within the whole art.
        art.cells[std::size_t(row) * std::size_t(art.columns) + std::size_t(column)].glyph = pick.glyph->glyph;
        dither.carry(column, pick.toneWanted - pick.glyph->ink);
    }
}

void twoColourRow(const glyphChoices& choices, const std::vector<sampleColour>& samples, int row, styledArt& art)
{
    for (int column = 0; column < art.columns; ++column)
        art.cells[std::size_t(row) * std::size_t(art.columns) + std::size_t(column)] =
            splitCell(choices, samples.data() + std::size_t(column) * inkSubCells);
}

glyphChoices choicesFor(const fineSettings& settings)
{
    glyphChoices choices = settings.twoColours ? prepareTwoColourChoices(settings.shapes)
                                               : prepareChoices(settings.shapes, settings.ramp, settings.rampOnly);
    // If the settings yield no glyphs at all, the ASCII set with its own ramp is used instead.
    return choices.glyphs.empty() ? prepareChoices(symbolSet::ascii, {}) : choices;
}

} // namespace

fineArtMaker::fineArtMaker(const pixelGrid& picture, int artColumns, int artRows, const fineSettings& chosen)
    : settings(chosen), columns(std::max(artColumns, 0)), rows(std::max(artRows, 0)), choices(choicesFor(chosen)),
      levels(levelsOfPicture(picture)), sampler(picture, columns, rows), dither(chosen.dither, columns)
{
    // Precomputes the ink wanted at each of the 256 lightness bytes; sampleValueRow looks each
    // pixel up in this table.
    for (int level = 0; level < 256; ++level)
        inkOfLightness[level] = levels.inkWanted(float(level) / 255.0f, settings.lightPage);
}

void fineArtMaker::makeRows(int first, int end, int bandStart, styledArt& art)
{
    std::vector<sampleColour> samples;
    std::vector<float> wanted;
    for (int pictureRow = first; pictureRow < end; ++pictureRow) {
        const int row = pictureRow - bandStart;
        if (settings.twoColours) {
            sampler.sampleRow(pictureRow, samples);
            twoColourRow(choices, samples, row, art);
        } else {
            sampler.sampleValueRow(pictureRow, inkOfLightness, wanted);
            pageRow(choices, wanted, row, pictureRow, dither, art);
        }
        // The dither is advanced once per row made, after the row's cells.
        dither.nextRow();
    }
}

styledArt fineArtMaker::nextRows(int count)
{
    styledArt art;
    art.columns = columns;
    // Clamped to the rows left, so asking past the end gives an empty band.
    art.rows = std::clamp(count, 0, rows - nextRow);
    art.coloured = settings.twoColours;
    art.paperSet = settings.twoColours;
    art.cells.assign(std::size_t(art.columns) * std::size_t(art.rows), styledCell());
    // The dither of each row depends on the rows before it only when it
    // diffuses; other rows can be made side by side. Each thread's share is
    // worth starting one for.
    const bool carries = settings.dither == ditherMode::diffusion;
    const std::size_t cellsEach = 20000;
    // Diffusion takes one thread. Otherwise there is one thread per 20000 cells, at least one and
    // at most settings.threads; for example, 70000 cells with 8 allowed gives 3.
    const unsigned threads =
        carries ? 1u
                : unsigned(std::clamp<std::size_t>(art.cells.size() / cellsEach, 1, std::max(1u, settings.threads)));
    const int bandStart = nextRow, bandEnd = nextRow + art.rows;
    if (threads <= 1) {
        makeRows(bandStart, bandEnd, bandStart, art);
    } else {
        std::vector<std::thread> helpers;
        // Rows are split into shares of ceil(rows/threads), so 10 rows on 3 threads gives 4, 4 and
        // 2. Helpers take every share but the first, which the calling thread makes.
        const int share = (art.rows + int(threads) - 1) / int(threads);
        for (int first = bandStart + share; first < bandEnd; first += share)
            helpers.emplace_back([this, first, share, bandEnd, bandStart, &art] {
                makeRows(first, std::min(first + share, bandEnd), bandStart, art);
            });
        makeRows(bandStart, std::min(bandStart + share, bandEnd), bandStart, art);
        // Helpers write into art, so they are joined before nextRow moves on and art is returned.
        for (std::thread& helper : helpers)
            helper.join();
    }
    nextRow = bandEnd;
    return art;
}

styledArt makeFineArt(const pixelGrid& picture, int columns, int rows, const fineSettings& settings)
{
    fineArtMaker maker(picture, columns, rows, settings);
    // Asking for every row at once makes the whole art a single band.
    return maker.nextRows(rows);
}
