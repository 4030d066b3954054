// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminalSize.h"

#include <gtest/gtest.h>

namespace {

// Each dimension is taken on its own: a reported size that is not zero wins; otherwise the
// variable counts if it is a plain positive decimal in range; otherwise the defaults 80 and 24
// apply. For example, "eachOnItsOwn" reports 0 by 43, so columns come from COLUMNS (50) and lines
// stay 43.
TEST(terminalSize, theTerminalsOwnSizeThenTheVariablesThen80By24)
{
    struct row {
        const char* name;
        unsigned reportedColumns, reportedLines;
        const char* columns;
        const char* lines;
        long expectedColumns, expectedLines;
    };
    // The rejected rows show the variable's own rules: a trailing character, exponent, sign,
    // leading blank, zero, negative value or huge value all fall back to the defaults.
    const row cases[] = {
        {"reported", 132, 43, "50", "10", 132, 43},
        {"nothingReported", 0, 0, "50", "10", 50, 10},
        {"eachOnItsOwn", 0, 43, "50", "10", 50, 43},
        {"noVariables", 0, 0, nullptr, nullptr, 80, 24},
        {"emptyVariables", 0, 0, "", "", 80, 24},
        {"notWholeNumbers", 0, 0, "50x", "1e3", 80, 24},
        {"signsAndBlanks", 0, 0, "+50", " 10", 80, 24},
        {"zeroAndNegative", 0, 0, "0", "-10", 80, 24},
        {"absurdlyLarge", 0, 0, "99999999999999999999", "2000000", 80, 24},
    };
    for (const row& c : cases) {
        const terminalArea area = terminalAreaFrom(c.reportedColumns, c.reportedLines, c.columns, c.lines);
        EXPECT_EQ(area.columns, c.expectedColumns) << c.name;
        EXPECT_EQ(area.lines, c.expectedLines) << c.name;
    }
}

// Art for a file or a pipe fits COLUMNS and LINES only when COLUMNS is set.
TEST(terminalSize, variablesSizeAFileOrPipe)
{
    struct row {
        const char* name;
        const char* columns;
        const char* lines;
        bool sized;
        long expectedColumns, expectedLines;
    };
    // COLUMNS decides whether there is a size at all. Without LINES, or with LINES unreadable, the
    // height comes back as 1'000'000'000, so the art is never cut short. LINES alone gives no
    // size.
    const row cases[] = {
        {"both", "100", "30", true, 100, 30},       {"columnsAlone", "100", nullptr, true, 100, 1'000'000'000},
        {"linesAlone", nullptr, "30", false, 0, 0}, {"columnsNotANumber", "wide", "30", false, 0, 0},
        {"columnsZero", "0", "30", false, 0, 0},    {"linesNotANumber", "100", "tall", true, 100, 1'000'000'000},
    };
    for (const row& c : cases) {
        const std::optional<terminalArea> area = areaOfVariables(c.columns, c.lines);
        // This is an ASSERT rather than an EXPECT, so a missing value stops the test before the
        // optional is dereferenced below.
        ASSERT_EQ(area.has_value(), c.sized) << c.name;
        if (!area)
            continue;
        EXPECT_EQ(area->columns, c.expectedColumns) << c.name;
        EXPECT_EQ(area->lines, c.expectedLines) << c.name;
    }
}

TEST(terminalSize, aFileOrPipeIsNoTerminal)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // A pipe's end has no terminal behind it, so no size is read from it.
    EXPECT_FALSE(terminalBehind(ends[1]).has_value());
    close(ends[0]);
    close(ends[1]);
}

} // namespace
