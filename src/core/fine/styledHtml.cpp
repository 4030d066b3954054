// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fine/styledHtml.h"

#include "core/fine/styledText.h"
#include "core/text/utf8Text.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

std::string hexColour(const cellColour& colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

// Two cells share a span when they would be given the same style.
bool sameStyle(const styledArt& art, const styledCell& a, const styledCell& b)
{
    return a.ink == b.ink && (!art.paperSet || a.paper == b.paper);
}

std::string spanStart(const styledArt& art, const styledCell& cell)
{
    std::string start = "<span style=\"color:" + hexColour(cell.ink);
    if (art.paperSet)
        start += ";background:" + hexColour(cell.paper);
    return start + "\">";
}

// One line of the art; spans close at the end of each, so that every line
// stands on its own.
void appendLine(std::string& out, const styledArt& art, int row)
{
    for (int column = 0; column < art.columns;) {
        const styledCell& first = art.at(column, row);
        if (art.coloured)
            out += spanStart(art, first);
        int end = column;
        while (end < art.columns && (!art.coloured || sameStyle(art, first, art.at(end, row))))
            appendHtmlCharacter(out, writableGlyph(art.at(end++, row).glyph));
        if (art.coloured)
            out += "</span>";
        column = end;
    }
    out += '\n';
}

} // namespace

bool writeStyledHtmlStart(const pageColours& page, byteSink& out)
{
    bufferedWriter writer(out, 1024);
    const std::string ink = hexColour(page.ink), paper = hexColour(page.paper);
    // DejaVu Sans Mono's advance is 0.602 of its size: lines of 1.204 make
    // cells twice as tall as wide.
    writer.put("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Text art</title><style>"
               "body{margin:0;background:" +
               paper +
               "}"
               "pre{margin:0;padding:1em;font-family:\"DejaVu Sans Mono\",monospace;font-size:16px;"
               "line-height:1.204;color:" +
               ink + ";background:" + paper +
               "}"
               "</style></head><body><pre>");
    return writer.flush();
}

bool writeStyledHtmlLines(const styledArt& band, byteSink& out)
{
    bufferedWriter writer(out);
    std::string line;
    for (int row = 0; row < band.rows && writer.ok(); ++row) {
        line.clear();
        appendLine(line, band, row);
        writer.put(line);
    }
    return writer.flush();
}

bool writeStyledHtmlEnd(byteSink& out)
{
    constexpr std::string_view end = "</pre></body></html>\n";
    return out.write(end.data(), end.size());
}

bool writeStyledHtml(const styledArt& art, const pageColours& page, byteSink& out)
{
    return writeStyledHtmlStart(page, out) && writeStyledHtmlLines(art, out) && writeStyledHtmlEnd(out);
}
