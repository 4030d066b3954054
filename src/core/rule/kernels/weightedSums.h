// SPDX-License-Identifier: GPL-3.0-or-later
// The decimal weighted sums, which decide most measures with one table
// look-up: per pixel, tables by sum, and 32 pixels at a time. The 32-pixel
// steps come in a portable form and an SSE2 form, chosen at compile time;
// kernelParityTest.cpp holds both to the per-pixel formulas.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kernels {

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

// Where a pixel's entry lies in a two-part table by weighted sum: at its ramp
// sum when its threshold sum lies strictly between `keepAbove` and
// `keepBelow` (the tests surely keep its colour), otherwise at `testedPart`
// plus its threshold sum.
inline int sumTableIndex(int thresholdSum, int rampSum, int keepAbove, int keepBelow, int testedPart)
{
    const bool keeps = thresholdSum > keepAbove && thresholdSum < keepBelow;
    return keeps ? rampSum : testedPart + thresholdSum;
}

namespace portable {

// The two weighted sums of 32 pixels (96 RGB bytes).
inline void weightedSumsOf32(const unsigned char* rgb, std::uint16_t* thresholdSums, std::uint16_t* rampSums)
{
    for (int i = 0; i < 32; ++i, rgb += 3) {
        thresholdSums[i] = std::uint16_t(thresholdWeightedSum(rgb[0], rgb[1], rgb[2]));
        rampSums[i] = std::uint16_t(rampWeightedSum(rgb[0], rgb[1], rgb[2]));
    }
}

// sumTableIndex for 32 pixels, from their sums.
inline void sumTableIndicesOf32(const std::uint16_t* thresholdSums, const std::uint16_t* rampSums,
                                std::uint16_t* indices, int keepAbove, int keepBelow, int testedPart)
{
    for (int i = 0; i < 32; ++i)
        indices[i] = std::uint16_t(sumTableIndex(thresholdSums[i], rampSums[i], keepAbove, keepBelow, testedPart));
}

} // namespace portable

#if defined(__SSE2__)
namespace sse2 {

inline void weightedSumsOf32(const unsigned char* rgb, std::uint16_t* thresholdSums, std::uint16_t* rampSums)
{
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
}

inline void sumTableIndicesOf32(const std::uint16_t* thresholdSums, const std::uint16_t* rampSums,
                                std::uint16_t* indices, int keepAbove, int keepBelow, int testedPart)
{
    // Every sum and bound is below 2^15, so signed comparisons serve.
    const __m128i above = _mm_set1_epi16(short(keepAbove));
    const __m128i below = _mm_set1_epi16(short(keepBelow));
    const __m128i offset = _mm_set1_epi16(short(testedPart));
    for (int at = 0; at < 32; at += 8) {
        const __m128i threshold = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholdSums + at));
        const __m128i ramp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rampSums + at));
        const __m128i keeps = _mm_and_si128(_mm_cmpgt_epi16(threshold, above), _mm_cmplt_epi16(threshold, below));
        const __m128i tested = _mm_add_epi16(threshold, offset);
        const __m128i index = _mm_or_si128(_mm_and_si128(keeps, ramp), _mm_andnot_si128(keeps, tested));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + at), index);
    }
}

} // namespace sse2

using sse2::sumTableIndicesOf32;
using sse2::weightedSumsOf32;
#else
using portable::sumTableIndicesOf32;
using portable::weightedSumsOf32;
#endif

} // namespace kernels
