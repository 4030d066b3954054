// SPDX-License-Identifier: GPL-3.0-or-later
// How many columns of a terminal a character of a ramp takes: two for wide
// East Asian characters, none for combining marks, one for the rest. The art
// is fitted to a terminal by these widths, not by counting characters.
#pragma once

#include "core/rule/conversionTypes.h"

#include <string_view>

// Columns a terminal gives one character, UTF-8 encoded: 0, 1 or 2. A byte
// that starts no well-formed sequence takes one column (a terminal shows a
// replacement mark for it).
int columnWidth(std::string_view character);

// Columns the widest character of either ramp takes, at least 1: the columns
// of a cell whatever its character.
int cellColumns(const rampText& light, const rampText& dark);
