// SPDX-License-Identifier: GPL-3.0-or-later
// The tuned form of the two brightness measures, for the per-pixel loops:
// the exact evaluation of cellRule.h done in 64-bit integers with three table
// look-ups. Pinned to the plain measures, colour by colour, by
// kernelParityTest.cpp.
#pragma once

#include <array>
#include <cstdint>

namespace kernels {

namespace intensityDetail {

// As doubles, 0.29 is a multiple of 2^-54, 0.6 of 2^-53 and 0.11 of 2^-56, so
// every product of a channel value with a weight, and every partial sum, is a
// whole multiple of 2^-56 below 256: a 64-bit integer in units of 2^-56 holds
// each of them exactly. The two sums never need more than 64 significant bits,
// so their rounding to a 64-bit significand changes nothing; the only rounding
// that matters is the one of the first sum to double precision.
constexpr double unitsPerOne = 72057594037927936.0; // 2^56

struct termTables {
    std::array<std::uint64_t, 256> first{};  // v x 0.29 rounded to double
    std::array<std::uint64_t, 256> second{}; // v x 0.6, exact
    std::array<std::uint64_t, 256> third{};  // v x 0.11, exact
};

constexpr termTables makeTermTables()
{
    termTables tables;
    const auto secondWeight = std::uint64_t(0.6 * unitsPerOne);
    const auto thirdWeight = std::uint64_t(0.11 * unitsPerOne);
    for (int v = 0; v < 256; ++v) {
        tables.first[v] = std::uint64_t(v * 0.29 * unitsPerOne);
        tables.second[v] = std::uint64_t(v) * secondWeight;
        tables.third[v] = std::uint64_t(v) * thirdWeight;
    }
    return tables;
}

inline constexpr termTables terms = makeTermTables();

// Rounds a sum to the nearest double, ties to even, branch-free. The sums are 0
// or at least 0.29 (2^54 units), so at least 2 bits are dropped unless the sum
// is 0, for which dropping 1 bit is harmless.
inline std::uint64_t roundToDouble(std::uint64_t sum)
{
    int dropped = 11 - __builtin_clzll(sum | 1);
    dropped = dropped < 1 ? 1 : dropped;
    const std::uint64_t half = std::uint64_t(1) << (dropped - 1);
    const std::uint64_t kept = (sum + (half - 1) + ((sum >> dropped) & 1)) >> dropped;
    return kept << dropped;
}

inline int measure(int first, int second, int third)
{
    const std::uint64_t q = roundToDouble(terms.first[first] + terms.second[second]);
    return int((q + terms.third[third]) >> 56);
}

} // namespace intensityDetail

// The two measures of cellRule.h for the per-pixel loops; channel values
// must be 0..255.
inline int thresholdIntensityTuned(int red, int green, int blue)
{
    return intensityDetail::measure(red, blue, green);
}

inline int rampIntensityTuned(int red, int green, int blue)
{
    return intensityDetail::measure(red, green, blue);
}

} // namespace kernels
