#include "core/rule/cutoffRules.h"

const char* const lowerCutoffText = "Lower Intensity Cutoff";
const char* const medianCutoffText = "Median Intensity";
const char* const upperCutoffText = "Upper Intensity Cutoff";

bool cutoffNamedBy(std::string_view filterText, cutoffName* name)
{
    if (filterText == lowerCutoffText)
        *name = cutoffName::lower;
    else if (filterText == medianCutoffText)
        *name = cutoffName::median;
    else if (filterText == upperCutoffText)
        *name = cutoffName::upper;
    else
        return false;
    return true;
}

bool cutoffAccepts(cutoffName name, int value, const cutoffSet& cutoffs)
{
    switch (name) {
    case cutoffName::lower:
        return value < cutoffs.median && value <= cutoffs.upper;
    case cutoffName::median:
        return value > cutoffs.lower && value < cutoffs.upper;
    case cutoffName::upper:
        return value > cutoffs.lower && value > cutoffs.median;
    }
    return false;
}
