// SPDX-License-Identifier: GPL-3.0-or-later
// Styled art as an HTML page of its real characters: one preformatted block,
// each run of cells of the same colours in one span.
#pragma once

#include "core/fine/styledArt.h"
#include "core/rule/byteSink.h"

// The page's own colours: the ink of uncoloured art, and the paper behind
// every cell whose art sets none.
struct pageColours {
    cellColour ink{0, 0, 0};
    cellColour paper{255, 255, 255};
};

// Writes the whole page: UTF-8, the art in DejaVu Sans Mono (else the
// browser's monospace) with lines twice as tall as a character is wide, as
// the art is made for. A cell's ink is its span's colour when the art is
// coloured, and its paper the span's background with paperSet; '&', '<' and
// '>' are written as entities. Returns false when the sink failed.
[[nodiscard]] bool writeStyledHtml(const styledArt& art, const pageColours& page, byteSink& out);

// The same page in pieces, for art made a band of rows at a time: the start
// of the page, each band's lines in turn, then the end.
[[nodiscard]] bool writeStyledHtmlStart(const pageColours& page, byteSink& out);
[[nodiscard]] bool writeStyledHtmlLines(const styledArt& band, byteSink& out);
[[nodiscard]] bool writeStyledHtmlEnd(byteSink& out);
