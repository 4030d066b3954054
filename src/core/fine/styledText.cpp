// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fine/styledText.h"

#include "core/text/utf8Text.h"

#include <algorithm>

namespace {

constexpr char32_t replacementGlyph = U'\uFFFD';

bool isControl(char32_t glyph)
{
    // The C0 controls below 0x20, DEL and the C1 range up to 0x9F all count as control characters.
    return glyph < 0x20 || (glyph >= 0x7F && glyph <= 0x9F);
}

std::vector<char32_t> glyphsOfLine(std::string_view line)
{
    std::vector<char32_t> glyphs;
    for (std::size_t at = 0; at < line.size();) {
        // A length of zero marks a byte that starts no well-formed sequence. That byte becomes one
        // U+FFFD and only it is skipped, so decoding picks up again at the next byte.
        const std::size_t length = utf8SequenceLength(line, at);
        glyphs.push_back(length == 0 ? replacementGlyph : writableGlyph(decodeUtf8Sequence(line, at, length)));
        at += length == 0 ? 1 : length;
    }
    return glyphs;
}

} // namespace

char32_t writableGlyph(char32_t glyph)
{
    if (isControl(glyph) || (glyph >= 0xD800 && glyph <= 0xDFFF) || glyph > 0x10FFFF)
        return replacementGlyph;
    return glyph;
}

void appendGlyphUtf8(std::string& out, char32_t glyph)
{
    appendUtf8(out, writableGlyph(glyph));
}

bool writeStyledText(const styledArt& art, std::string_view lineEnd, byteSink& out)
{
    bufferedWriter writer(out);
    std::string line;
    for (int row = 0; row < art.rows && writer.ok(); ++row) {
        line.clear();
        for (int column = 0; column < art.columns; ++column)
            appendGlyphUtf8(line, art.at(column, row).glyph);
        line += lineEnd;
        writer.put(line);
    }
    return writer.flush();
}

styledArt styledArtOfText(std::string_view text)
{
    std::vector<std::vector<char32_t>> lines;
    while (!text.empty()) {
        // find gives npos when no LF is left, so the min makes the last, unterminated line run to
        // the end of the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(glyphsOfLine(line));
        // Removing end + 1 bytes, capped at the size, drops the LF as well. A final LF leaves the
        // text empty, so it adds no blank row.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    styledArt art;
    art.rows = int(lines.size());
    for (const std::vector<char32_t>& line : lines)
        art.columns = std::max(art.columns, int(line.size()));
    // New cells hold styledCell's default space, which pads the short lines: ab then cde on the
    // next line gives two rows of three columns, the first row ending in a space.
    art.cells.resize(std::size_t(art.rows) * std::size_t(art.columns));
    for (std::size_t row = 0; row < lines.size(); ++row)
        for (std::size_t column = 0; column < lines[row].size(); ++column)
            art.cells[row * std::size_t(art.columns) + column].glyph = lines[row][column];
    return art;
}
