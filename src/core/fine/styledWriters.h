// The fine style's art as plain text and as text for a colour terminal.
#pragma once

#include "core/fine/styledArt.h"
#include "core/rule/ansiArt.h"
#include "core/rule/byteSink.h"

#include <string>

// A glyph's UTF-8 bytes.
std::string utf8OfGlyph(char32_t glyph);

// Each row's glyphs in UTF-8, each row ended by LF. Returns false when the
// sink failed.
[[nodiscard]] bool writeStyledText(const styledArt& art, byteSink& out);

// The same with the terminal's colour escapes: each cell's ink, and with
// paperSet its paper, set only where it differs from the cell before as the
// depth shows it (a space needs no ink); every row that set a colour ends
// with colourReset before its LF.
[[nodiscard]] bool writeStyledAnsi(const styledArt& art, colourDepth depth, byteSink& out);
