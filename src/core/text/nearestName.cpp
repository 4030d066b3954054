// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/nearestName.h"

#include <algorithm>

std::size_t editDistance(std::string_view from, std::string_view to)
{
    // Three rows of the distance table: the one before the previous is
    // needed for a swap of neighbours.
    std::vector<std::size_t> beforePrevious(to.size() + 1), previous(to.size() + 1), current(to.size() + 1);
    // The row for an empty `from`: reaching the first j characters of `to` takes j insertions, so
    // "" to "abc" gives 3.
    for (std::size_t j = 0; j <= to.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
            // A swap of neighbours costs one edit, not two. For "ab" to "ba" at i = 2, j = 2,
            // substitutions give 2, but beforePrevious[0] (row 0, value 0) plus 1 gives 1.
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1])
                current[j] = std::min(current[j], beforePrevious[j - 2] + 1);
        }
        // The rows rotate, so `current` takes the oldest row; that is harmless because the next
        // pass sets index 0 and every j before reading them.
        beforePrevious.swap(previous);
        previous.swap(current);
    }
    // After the last rotation the finished row is `previous`. When `from` is empty the loop never
    // runs and the result is to.size().
    return previous[to.size()];
}

std::optional<std::string> nearestName(std::string_view typed, const std::vector<std::string>& names)
{
    constexpr std::size_t mostEdits = 2;
    constexpr std::size_t charactersPerEdit = 3;
    std::optional<std::string> nearest;
    std::size_t nearestDistance = mostEdits + 1;
    for (const std::string& name : names) {
        const std::size_t distance = editDistance(typed, name);
        // The strict < keeps the earlier name on a tie. The second test needs three typed
        // characters per edit: "colr" to "color" (distance 1, 3 <= 4) passes, while "ab" at
        // distance 1 (3 > 2) gets nothing.
        if (distance < nearestDistance && distance * charactersPerEdit <= typed.size()) {
            nearest = name;
            nearestDistance = distance;
        }
    }
    return nearest;
}
