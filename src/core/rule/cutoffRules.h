// SPDX-License-Identifier: GPL-3.0-or-later
// Which cutoff the filter box names, and which slider values each cutoff takes,
// so that lower < median < upper always holds.
#pragma once

#include "core/rule/textArt.h"


enum class cutoffName { lower, median, upper };

// Sets *name and returns true when `index` is an entry of the filter box,
// which lists the lower cutoff, the median and the upper cutoff in that
// order. The entry's index, not its text, says which: the texts are
// translated.
bool cutoffAtFilterEntry(int index, cutoffName* name);

// Whether the slider value `value` may become the named cutoff.
bool cutoffAccepts(cutoffName name, int value, const cutoffSet& cutoffs);
