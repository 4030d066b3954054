#include "core/fine/fineArt.h"

#include "core/fine/glyphChooser.h"
#include "core/fine/twoColourCell.h"

#include <algorithm>

namespace {

// Row `row` of `art`, the picture's row `pictureRow`.
void pageRow(const glyphChoices& choices, const toneLevels& levels, const fineSettings& settings,
             const std::vector<sampleColour>& samples, int row, int pictureRow, toneDither& dither, styledArt& art)
{
    float wanted[inkSubCells];
    for (int column = 0; column < art.columns; ++column) {
        const sampleColour* cellSamples = samples.data() + std::size_t(column) * inkSubCells;
        for (int i = 0; i < inkSubCells; ++i)
            wanted[i] = levels.inkWanted(lightnessOf(cellSamples[i]), settings.lightPage);
        const glyphPick pick = chooseGlyph(choices, wanted, dither.shiftFor(column, pictureRow, choices.step));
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
    return choices.glyphs.empty() ? prepareChoices(symbolSet::ascii, {}) : choices;
}

} // namespace

fineArtMaker::fineArtMaker(const pixelGrid& picture, int artColumns, int artRows, const fineSettings& chosen)
    : settings(chosen), columns(std::max(artColumns, 0)), rows(std::max(artRows, 0)), choices(choicesFor(chosen)),
      levels(levelsOfPicture(picture)), sampler(picture, columns, rows), dither(chosen.dither, columns)
{
}

styledArt fineArtMaker::nextRows(int count)
{
    styledArt art;
    art.columns = columns;
    art.rows = std::clamp(count, 0, rows - nextRow);
    art.coloured = settings.twoColours;
    art.paperSet = settings.twoColours;
    art.cells.assign(std::size_t(art.columns) * std::size_t(art.rows), styledCell());
    std::vector<sampleColour> samples;
    for (int row = 0; row < art.rows; ++row, ++nextRow) {
        sampler.sampleRow(nextRow, samples);
        if (settings.twoColours)
            twoColourRow(choices, samples, row, art);
        else
            pageRow(choices, levels, settings, samples, row, nextRow, dither, art);
        dither.nextRow();
    }
    return art;
}

styledArt makeFineArt(const pixelGrid& picture, int columns, int rows, const fineSettings& settings)
{
    fineArtMaker maker(picture, columns, rows, settings);
    return maker.nextRows(rows);
}
