// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/cutoffRules.h"

#include <gtest/gtest.h>

TEST(cutoffRules, filterEntriesNameCutoffsByIndex)
{
    // Entries 0 to 2 name lower, median and upper; any other index returns false.
    cutoffName name;
    EXPECT_TRUE(cutoffAtFilterEntry(0, &name));
    EXPECT_EQ(name, cutoffName::lower);
    EXPECT_TRUE(cutoffAtFilterEntry(1, &name));
    EXPECT_EQ(name, cutoffName::median);
    EXPECT_TRUE(cutoffAtFilterEntry(2, &name));
    EXPECT_EQ(name, cutoffName::upper);
    EXPECT_FALSE(cutoffAtFilterEntry(-1, &name)) << "wxNOT_FOUND: nothing selected";
    EXPECT_FALSE(cutoffAtFilterEntry(3, &name));
}

TEST(cutoffRules, acceptanceAfterALoad)
{
    const cutoffSet loaded{0, 100, 256};
    struct row {
        cutoffName name;
        int value;
        bool taken;
    };
    // Against the loaded 0, 100, 256, each cutoff must stay strictly on its side of the others: a
    // median of 0 or 256 meets a neighbour and is refused, as is a lower or upper of 100.
    const row cases[] = {
        {cutoffName::median, 0, false},  {cutoffName::median, 1, true},   {cutoffName::median, 256, false},
        {cutoffName::median, 255, true}, {cutoffName::lower, 100, false}, {cutoffName::lower, 99, true},
        {cutoffName::upper, 100, false}, {cutoffName::upper, 101, true},
    };
    for (const row& c : cases)
        EXPECT_EQ(cutoffAccepts(c.name, c.value, loaded), c.taken) << int(c.name) << " " << c.value;
}
