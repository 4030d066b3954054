// SPDX-License-Identifier: GPL-3.0-or-later
// Gradient files: "#GRADIENT_FILE", the light ramp on line 2, the dark ramp as
// the rest. Any other file gives the light ramp "*" and the whole text as dark.
#pragma once

#include <string>
#include <string_view>

struct gradientPair {
    std::string light; // UTF-8
    std::string dark;  // UTF-8
};

// Parses a file's raw bytes as an editor saves them: a UTF-8 byte-order mark
// before the marker is skipped; CR LF, LF and a lone CR are each one line
// end; the text ends at the first NUL or 0x1A byte; one line end after the
// last ramp closes it and is not part of it. Further line ends stay in the
// dark ramp, where the front ends refuse them as control characters. Valid
// UTF-8 is kept; otherwise each byte is taken as the Latin-1 character of
// that value.
gradientPair parseGradientFile(std::string_view bytes);

// Whether the bytes begin as a gradient file: "#GRADIENT_FILE" on the first
// line, read as parseGradientFile reads it.
bool isGradientFile(std::string_view bytes);
