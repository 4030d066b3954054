// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/nearestName.h"

#include <gtest/gtest.h>

TEST(nearestName, editDistance)
{
    struct row {
        const char* from;
        const char* to;
        std::size_t distance;
    };
    // The pair "abc" and "ca" expects 3, not the 2 reached by swapping and then inserting between
    // the swapped letters, so a swapped pair is never edited again.
    const row cases[] = {
        {"", "", 0},           {"width", "width", 0},  {"", "abc", 3},        {"abc", "", 3},
        {"widht", "width", 1}, // a swap of neighbours is one edit
        {"wdth", "width", 1},  {"widths", "width", 1}, {"wadth", "width", 1}, {"colour", "colors", 2},
        {"ab", "ba", 1},       {"abc", "ca", 3},
    };
    for (const row& c : cases) {
        EXPECT_EQ(editDistance(c.from, c.to), c.distance) << c.from << " -> " << c.to;
        // Every case is also checked reversed, so the distance must not depend on argument order.
        EXPECT_EQ(editDistance(c.to, c.from), c.distance) << c.to << " -> " << c.from;
    }
}

TEST(nearestName, suggestsOnlyWhatIsClose)
{
    const std::vector<std::string> names = {"width", "height", "colors", "page", "lower", "upper", "frame"};
    struct row {
        const char* typed;
        const char* suggestion; // nullptr: none
    };
    // "pag" is one edit from "page" and gets it, while "pa" is two edits away and gets nothing; an
    // empty name matches nothing either.
    const row cases[] = {
        {"widht", "width"}, {"hieght", "height"},    {"colour", "colors"},
        {"pag", "page"},    {"uper", "upper"},       {"pa", nullptr}, // one edit for two characters is a guess
        {"xyz", nullptr},   {"background", nullptr}, {"", nullptr},
    };
    for (const row& c : cases) {
        const std::optional<std::string> nearest = nearestName(c.typed, names);
        // A null suggestion expects an empty optional rather than any name.
        if (c.suggestion)
            EXPECT_EQ(nearest, std::optional<std::string>(c.suggestion)) << c.typed;
        else
            EXPECT_EQ(nearest, std::nullopt) << c.typed;
    }
}
