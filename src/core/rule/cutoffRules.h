// Which cutoff the filter box names, and which slider values each cutoff takes,
// so that lower < median < upper always holds.
#pragma once

#include "core/rule/textArt.h"

#include <string_view>

enum class cutoffName { lower, median, upper };

// The texts of the filter box, compared exactly and case-sensitively.
extern const char* const lowerCutoffText;  // "Lower Intensity Cutoff"
extern const char* const medianCutoffText; // "Median Intensity"
extern const char* const upperCutoffText;  // "Upper Intensity Cutoff"

// Sets *name and returns true when `filterText` names a cutoff.
bool cutoffNamedBy(std::string_view filterText, cutoffName* name);

// Whether the slider value `value` may become the named cutoff.
bool cutoffAccepts(cutoffName name, int value, const cutoffSet& cutoffs);
