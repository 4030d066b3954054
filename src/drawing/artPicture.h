// SPDX-License-Identifier: GPL-3.0-or-later
// Styled art drawn as a picture, as a terminal shows it: each cell's glyph
// in a monospace font, block elements filling their part of the cell
// exactly, written as a PNG one band of cells at a time.
#pragma once

#include "core/fine/styledArt.h"
#include "core/fine/styledHtml.h"
#include "core/rule/byteSink.h"

#include <memory>
#include <string>

// A cell's size in pixels; the art is made for cells twice as tall as wide.
struct cellSize {
    int width = 8;
    int height = 16;
};

// The largest cell side a picture may ask for, and the largest picture side:
// what viewers and libpng's readers take without special settings.
constexpr int maxCellSide = 512;
constexpr long maxPictureSide = 65535;

enum class pictureStatus {
    drawn,
    noFont,         // no font was given or found
    unreadableFont, // the font file could not be opened or read as a font
    badSize,        // a cell side or the picture is empty or beyond the limits above; nothing written
    outOfMemory,    // nothing written
    outputFailed,   // the sink refused the bytes
};

// The file of DejaVu Sans Mono, the font the art is made for, as fontconfig
// finds it; else the file of the system's monospace font; empty when there
// is none.
std::string defaultArtFont();

// A picture drawn a band of rows at a time, for art that is never held
// whole: begin with the whole art's size, add its rows in order, finish. The
// first failure stays: every later call returns it. A picture not finished
// is no PNG; its output should be dropped.
class artPictureWriter {
public:
    artPictureWriter(const pageColours& page, cellSize cells, const std::string& fontFile, byteSink& out);
    ~artPictureWriter();
    artPictureWriter(const artPictureWriter&) = delete;
    artPictureWriter& operator=(const artPictureWriter&) = delete;

    [[nodiscard]] pictureStatus begin(int columns, int rows);
    // A band as wide as the picture, of no more rows than are left.
    [[nodiscard]] pictureStatus addRows(const styledArt& band);
    // badSize when rows are missing.
    [[nodiscard]] pictureStatus finish();

private:
    struct parts;
    pictureStatus fail(pictureStatus status);
    std::unique_ptr<parts> state;
};

// Draws art.columns x art.rows cells of `cells` pixels into a PNG (8-bit
// RGB). Each glyph is drawn in the cell's ink over its paper when the art is
// coloured (paperSet) and in the page's otherwise, with the glyph's coverage
// mixed in linear light. The font is scaled so that its line fills the cell's
// height, and each glyph centred in the cell's width.
[[nodiscard]] pictureStatus writeArtPicture(const styledArt& art, const pageColours& page, cellSize cells,
                                            const std::string& fontFile, byteSink& out);
