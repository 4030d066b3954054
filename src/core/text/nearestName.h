// SPDX-License-Identifier: GPL-3.0-or-later
// The name a mistyped one was most likely meant to be, for "did you mean"
// suggestions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Single-character insertions, deletions, substitutions and swaps of two
// neighbours that turn one text into the other (optimal string alignment),
// counted on bytes: the names compared are ASCII.
std::size_t editDistance(std::string_view from, std::string_view to);

// Of the names, the one closest to `typed`, when it is close enough to be
// what was meant: at most two edits away, and no more than one edit for
// every three characters typed, so that short or unrelated words get no
// suggestion. Ties go to the earlier name.
std::optional<std::string> nearestName(std::string_view typed, const std::vector<std::string>& names);
