#include "core/fine/styledText.h"

#include "core/text/utf8Text.h"

#include <algorithm>

namespace {

constexpr char32_t replacementGlyph = U'\uFFFD';

bool isControl(char32_t glyph)
{
    return glyph < 0x20 || (glyph >= 0x7F && glyph <= 0x9F);
}

// The code point of the well-formed sequence of `length` bytes at `at`.
char32_t decodeSequence(std::string_view text, std::size_t at, std::size_t length)
{
    const auto byte = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(text[at + i])); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

std::vector<char32_t> glyphsOfLine(std::string_view line)
{
    std::vector<char32_t> glyphs;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t length = utf8SequenceLength(line, at);
        glyphs.push_back(length == 0 ? replacementGlyph : writableGlyph(decodeSequence(line, at, length)));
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
    const char32_t code = writableGlyph(glyph);
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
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
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(glyphsOfLine(line));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    styledArt art;
    art.rows = int(lines.size());
    for (const std::vector<char32_t>& line : lines)
        art.columns = std::max(art.columns, int(line.size()));
    art.cells.resize(std::size_t(art.rows) * std::size_t(art.columns));
    for (std::size_t row = 0; row < lines.size(); ++row)
        for (std::size_t column = 0; column < lines[row].size(); ++column)
            art.cells[row * std::size_t(art.columns) + column].glyph = lines[row][column];
    return art;
}
