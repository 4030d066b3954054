// SPDX-License-Identifier: GPL-3.0-or-later
// Plain text of styled art, and styled art read back from plain text: the
// glyphs alone, one character a cell, each line ended as the caller asks.
#pragma once

#include "core/fine/styledArt.h"
#include "core/rule/byteSink.h"

#include <string>
#include <string_view>

// The glyph as a writer may put it out. A control character would be obeyed
// by the terminal or break the line, and a surrogate or a value beyond
// Unicode is no character at all: each shows as U+FFFD.
char32_t writableGlyph(char32_t glyph);

// Appends the glyph, as writableGlyph gives it, in UTF-8.
void appendGlyphUtf8(std::string& out, char32_t glyph);

// Writes art.rows lines of art.columns glyphs, each line ended by `lineEnd`
// ("\n" or "\r\n"); the colours are left out. Returns false when the sink
// failed.
[[nodiscard]] bool writeStyledText(const styledArt& art, std::string_view lineEnd, byteSink& out);

// Lines of UTF-8 text (ended by LF or CR LF; the last one may end without)
// as uncoloured art: one cell a character, as wide as the longest line, the
// shorter ones filled with spaces. A byte that starts no well-formed
// sequence, or a control character, reads as U+FFFD.
styledArt styledArtOfText(std::string_view text);
