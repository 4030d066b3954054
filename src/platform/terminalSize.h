// SPDX-License-Identifier: GPL-3.0-or-later
// The size of the terminal a program's output is shown on.
#pragma once

#include "core/size/outputSize.h"

#include <optional>

// Columns and lines as the terminal reports them (0 where it reports none),
// else the COLUMNS and LINES variables where they hold a positive whole
// number, else 80 x 24; each of the two decided on its own.
terminalArea terminalAreaFrom(unsigned reportedColumns, unsigned reportedLines, const char* columnsVariable,
                              const char* linesVariable);

// The terminal behind the descriptor, or nothing when it is not a terminal.
[[nodiscard]] std::optional<terminalArea> terminalBehind(int fd);

// The area COLUMNS and LINES give art bound for a file or a pipe, as they
// would on a terminal: nothing when COLUMNS holds no positive whole number
// (such art has the dialog's size), and no limit on lines without LINES.
std::optional<terminalArea> areaOfVariables(const char* columnsVariable, const char* linesVariable);
