// The two brightness measures of a pixel. Both are pinned to an exact
// floating-point evaluation (products exact, sums kept with a 64-bit
// significand), because the weights 0.29 / 0.6 / 0.11 as doubles do not add up
// to 1 and many colours sit right next to a whole number.
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Used for every black and white test: red 0.29, blue 0.6, green 0.11.
int thresholdIntensity(int red, int green, int blue);

// Used for the position on a character ramp: red 0.29, green 0.6, blue 0.11.
int rampIntensity(int red, int green, int blue);

// The same two measures computed literally in the 80-bit extended format. They
// are the reference the inline measures below are checked against, colour by
// colour, and are too slow for the per-cell loops.
int thresholdIntensityExtended(int red, int green, int blue);
int rampIntensityExtended(int red, int green, int blue);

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

// 100 x the weighted sum with the decimal weights, an exact integer. The
// binary weights and the roundings move the real sum by far less than 0.01,
// so a measure is weightedSum / 100 (whole part) unless weightedSum is a
// multiple of 100, where it is that or one less (0 stays 0). Per-pixel loops
// use this to decide most pixels with one table look-up.
constexpr int maxWeightedSum = 100 * 255;

inline int thresholdWeightedSum(int red, int green, int blue)
{
    return 29 * red + 60 * blue + 11 * green;
}

inline int rampWeightedSum(int red, int green, int blue)
{
    return 29 * red + 60 * green + 11 * blue;
}

// The two weighted sums of 32 pixels (96 RGB bytes) at once.
inline void weightedSumsOf32(const unsigned char* rgb, std::uint16_t* thresholdSums, std::uint16_t* rampSums)
{
#if defined(__SSE2__)
    // Interleaving the first and second halves of the 96 bytes moves byte j
    // to 2j mod 95; five rounds move it to 32j mod 95, which puts the 32 reds,
    // then the greens, then the blues side by side. Written out in full: as
    // loops over arrays the compiler keeps the registers in memory.
    const auto load = [rgb](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 16 * i)); };
    __m128i v0 = load(0), v1 = load(1), v2 = load(2), v3 = load(3), v4 = load(4), v5 = load(5);
    for (int round = 0; round < 5; ++round) {
        const __m128i w0 = _mm_unpacklo_epi8(v0, v3), w1 = _mm_unpackhi_epi8(v0, v3);
        const __m128i w2 = _mm_unpacklo_epi8(v1, v4), w3 = _mm_unpackhi_epi8(v1, v4);
        const __m128i w4 = _mm_unpacklo_epi8(v2, v5), w5 = _mm_unpackhi_epi8(v2, v5);
        v0 = w0, v1 = w1, v2 = w2, v3 = w3, v4 = w4, v5 = w5;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i by29 = _mm_set1_epi16(29);
    const __m128i by60 = _mm_set1_epi16(60);
    const __m128i by11 = _mm_set1_epi16(11);
    const auto sums = [&](__m128i red, __m128i green, __m128i blue, int at) {
        const __m128i red29 = _mm_mullo_epi16(red, by29);
        const __m128i threshold =
            _mm_add_epi16(red29, _mm_add_epi16(_mm_mullo_epi16(blue, by60), _mm_mullo_epi16(green, by11)));
        const __m128i ramp =
            _mm_add_epi16(red29, _mm_add_epi16(_mm_mullo_epi16(green, by60), _mm_mullo_epi16(blue, by11)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(thresholdSums + at), threshold);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rampSums + at), ramp);
    };
    sums(_mm_unpacklo_epi8(v0, zero), _mm_unpacklo_epi8(v2, zero), _mm_unpacklo_epi8(v4, zero), 0);
    sums(_mm_unpackhi_epi8(v0, zero), _mm_unpackhi_epi8(v2, zero), _mm_unpackhi_epi8(v4, zero), 8);
    sums(_mm_unpacklo_epi8(v1, zero), _mm_unpacklo_epi8(v3, zero), _mm_unpacklo_epi8(v5, zero), 16);
    sums(_mm_unpackhi_epi8(v1, zero), _mm_unpackhi_epi8(v3, zero), _mm_unpackhi_epi8(v5, zero), 24);
#else
    for (int i = 0; i < 32; ++i, rgb += 3) {
        thresholdSums[i] = std::uint16_t(thresholdWeightedSum(rgb[0], rgb[1], rgb[2]));
        rampSums[i] = std::uint16_t(rampWeightedSum(rgb[0], rgb[1], rgb[2]));
    }
#endif
}

// Fills table[0..maxWeightedSum] with valueOf(measure) wherever the weighted
// sum decides the measure's value, and with `undecided` at the multiples of
// 100 where the measure may be n or n - 1 and valueOf differs between them.
template <class T, class valueFunction>
void tabulateByWeightedSum(T* table, valueFunction valueOf, T undecided)
{
    T previous = valueOf(0);
    for (int n = 0; n <= 255; ++n) {
        const T value = valueOf(n);
        T* run = table + 100 * n;
        run[0] = n == 0 || value == previous ? value : undecided;
        for (int i = 1; i < 100 && 100 * n + i <= maxWeightedSum; ++i)
            run[i] = value;
        previous = value;
    }
}

// Inline forms of the two measures for the per-pixel loops; channel values must
// be 0..255.
inline int thresholdIntensityInline(int red, int green, int blue)
{
    return intensityDetail::measure(red, blue, green);
}

inline int rampIntensityInline(int red, int green, int blue)
{
    return intensityDetail::measure(red, green, blue);
}
