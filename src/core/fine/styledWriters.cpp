/*
 * Writes styled art as UTF-8 lines, either plain or with a terminal's colour escapes, encoding
 * each glyph with utf8OfGlyph. Both writers go row by row through one bufferedWriter, start no new
 * row once it reports a failure, and return its final flush. The colour writer builds each cell's
 * escape string for the depth and writes it only when it differs from the last one written in that
 * row. A row that wrote any escape ends with colourReset before its LF.
 */
#include "core/fine/styledWriters.h"

// The byte count, from 1 to 4, depends on the code point's size: U+2588 (0x2588, under 0x10000)
// takes three bytes, E2 96 88.
std::string utf8OfGlyph(char32_t glyph)
{
    std::string bytes;
    const auto code = std::uint32_t(glyph);
    if (code < 0x80) {
        bytes += char(code);
    } else if (code < 0x800) {
        bytes += char(0xC0 | (code >> 6));
        bytes += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += char(0xE0 | (code >> 12));
        bytes += char(0x80 | ((code >> 6) & 0x3F));
        bytes += char(0x80 | (code & 0x3F));
    } else {
        bytes += char(0xF0 | (code >> 18));
        bytes += char(0x80 | ((code >> 12) & 0x3F));
        bytes += char(0x80 | ((code >> 6) & 0x3F));
        bytes += char(0x80 | (code & 0x3F));
    }
    return bytes;
}

bool writeStyledText(const styledArt& art, byteSink& out)
{
    bufferedWriter writer(out);
    for (int row = 0; row < art.rows && writer.ok(); ++row) {
        for (int column = 0; column < art.columns; ++column) {
            const char32_t glyph = art.at(column, row).glyph;
            if (glyph < 0x80)
                writer.put(char(glyph));
            else
                writer.put(utf8OfGlyph(glyph));
        }
        writer.put('\n');
    }
    return writer.flush();
}

bool writeStyledAnsi(const styledArt& art, colourDepth depth, byteSink& out)
{
    bufferedWriter writer(out);
    for (int row = 0; row < art.rows && writer.ok(); ++row) {
        // These stay empty until an escape is written in the row. They start empty on each row
        // because colourReset ended the row before.
        std::string shownInk, shownPaper;
        for (int column = 0; column < art.columns; ++column) {
            const styledCell& cell = art.at(column, row);
            if (art.paperSet) {
                const std::string paper = backgroundEscape(cell.paper.red, cell.paper.green, cell.paper.blue, depth);
                if (paper != shownPaper)
                    writer.put(paper);
                shownPaper = paper;
            }
            // Uncoloured art gets no ink escapes, and a space keeps whatever ink was shown before
            // it.
            if (art.coloured && cell.glyph != U' ') {
                const std::string ink = foregroundEscape(cell.ink.red, cell.ink.green, cell.ink.blue, depth);
                if (ink != shownInk)
                    writer.put(ink);
                shownInk = ink;
            }
            writer.put(utf8OfGlyph(cell.glyph));
        }
        if (!shownInk.empty() || !shownPaper.empty())
            writer.put(colourReset);
        writer.put('\n');
    }
    return writer.flush();
}
