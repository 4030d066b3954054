// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/cutoffRules.h"

#include <iterator>

// Entry 0 gives the lower cutoff, 1 the median and 2 the upper; any other index returns false and
// leaves *name unchanged.
bool cutoffAtFilterEntry(int index, cutoffName* name)
{
    constexpr cutoffName entries[] = {cutoffName::lower, cutoffName::median, cutoffName::upper};
    if (index < 0 || index >= int(std::size(entries)))
        return false;
    *name = entries[index];
    return true;
}

bool cutoffAccepts(cutoffName name, int value, const cutoffSet& cutoffs)
{
    // Each case compares the value only with the other two cutoffs; the named cutoff's current
    // value plays no part.
    switch (name) {
    case cutoffName::lower:
        return value < cutoffs.median && value <= cutoffs.upper;
    case cutoffName::median:
        return value > cutoffs.lower && value < cutoffs.upper;
    case cutoffName::upper:
        return value > cutoffs.lower && value > cutoffs.median;
    }
    // Reached only by a cutoffName value outside its three enumerators.
    return false;
}
