// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fine/styledAnsi.h"

#include "core/fine/styledText.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

// Colours are compared by the key shownColourKey gives for the depth. Two inks that the depth
// would show alike count as one and need no new escape.
std::uint32_t keyOf(const cellColour& colour, colourDepth depth)
{
    return shownColourKey(colour.red, colour.green, colour.blue, depth);
}

// Sets the layer to the colour unless the terminal shows it already.
void setColour(bufferedWriter& writer, std::optional<std::uint32_t>& shown, std::uint32_t key, colourDepth depth,
               colourLayer layer)
{
    // An empty optional never equals a key, so the first cell that sets a layer in a row always
    // writes its escape.
    if (shown == key)
        return;
    putColourEscape(writer, key, depth, layer);
    shown = key;
}

bool isBlank(char32_t glyph)
{
    // A space, a no-break space and the empty braille pattern put no ink on screen.
    return glyph == U' ' || glyph == U'\u00A0' || glyph == U'\u2800';
}

} // namespace

bool writeStyledAnsi(const styledArt& art, colourDepth depth, byteSink& out)
{
    if (!art.coloured)
        return writeStyledText(art, "\n", out);
    bufferedWriter writer(out);
    std::string glyph;
    for (int row = 0; row < art.rows && writer.ok(); ++row) {
        // These are reset on each row, because a row that set a colour ends with colourReset.
        std::optional<std::uint32_t> ink, paper;
        for (int column = 0; column < art.columns; ++column) {
            const styledCell& cell = art.at(column, row);
            if (art.paperSet)
                setColour(writer, paper, keyOf(cell.paper, depth), depth, colourLayer::background);
            if (!isBlank(cell.glyph))
                setColour(writer, ink, keyOf(cell.ink, depth), depth, colourLayer::foreground);
            glyph.clear();
            appendGlyphUtf8(glyph, cell.glyph);
            writer.put(glyph);
        }
        if (ink || paper)
            writer.put(colourReset);
        writer.put('\n');
    }
    return writer.flush();
}
