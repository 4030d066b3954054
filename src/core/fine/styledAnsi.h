// SPDX-License-Identifier: GPL-3.0-or-later
// Styled art for a colour terminal: each cell's glyph in its ink, over its
// paper when the art sets one, with the escape codes (SGR) of the depth.
#pragma once

#include "core/fine/styledArt.h"
#include "core/rule/ansiArt.h"
#include "core/rule/byteSink.h"

// Writes art.rows lines of art.columns cells, each ended by LF. Coloured art
// sets the foreground to a cell's ink, and with paperSet the background to
// its paper, each only where it changes as the depth shows it; a blank cell
// leaves the foreground as it was, since no ink of it shows. A line that set
// a colour ends with colourReset, so the terminal's own colours come back
// before the line break. Uncoloured art is its plain text with LF. Returns
// false when the sink failed.
[[nodiscard]] bool writeStyledAnsi(const styledArt& art, colourDepth depth, byteSink& out);
