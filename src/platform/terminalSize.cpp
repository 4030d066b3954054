// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminalSize.h"

#include <cerrno>
#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A variable counts only when it is a whole positive number and nothing else.
long positiveNumberIn(const char* text)
{
    // Checking the first character for a digit rejects what strtol would otherwise skip or accept,
    // such as leading spaces, "+80" or "-5".
    if (text == nullptr || *text < '0' || *text > '9')
        return 0;
    // errno is cleared so that an ERANGE seen below comes from this strtol call alone.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // *end rejects trailing text: "80x" stops at 'x' and counts as 0, like overflow, zero or
    // anything above a million.
    if (errno != 0 || *end != '\0' || value <= 0 || value > 1'000'000)
        return 0;
    return value;
}

// Lines enough for any art the converters accept.
constexpr long unlimitedLines = 1'000'000'000;

// The reported value wins whenever nonzero; reported 0 with "132" gives 132, and with "abc" gives
// `fallback`.
long chosen(unsigned reported, const char* variable, long fallback)
{
    if (reported > 0)
        return long(reported);
    const long fromVariable = positiveNumberIn(variable);
    return fromVariable > 0 ? fromVariable : fallback;
}

} // namespace

terminalArea terminalAreaFrom(unsigned reportedColumns, unsigned reportedLines, const char* columnsVariable,
                              const char* linesVariable)
{
    const terminalArea usual;
    return terminalArea{chosen(reportedColumns, columnsVariable, usual.columns),
                        chosen(reportedLines, linesVariable, usual.lines)};
}

std::optional<terminalArea> areaOfVariables(const char* columnsVariable, const char* linesVariable)
{
    const long columns = positiveNumberIn(columnsVariable);
    if (columns == 0)
        return std::nullopt;
    const long lines = positiveNumberIn(linesVariable);
    // Without a usable LINES the lines are not capped, so COLUMNS alone still yields an area.
    return terminalArea{columns, lines > 0 ? lines : unlimitedLines};
}

std::optional<terminalArea> terminalBehind(int fd)
{
    if (!isatty(fd))
        return std::nullopt;
    winsize size{};
    // When the ioctl fails, both sizes become 0, so each falls back to its variable or the
    // default.
    if (ioctl(fd, TIOCGWINSZ, &size) != 0)
        size = winsize{};
    return terminalAreaFrom(size.ws_col, size.ws_row, std::getenv("COLUMNS"), std::getenv("LINES"));
}
