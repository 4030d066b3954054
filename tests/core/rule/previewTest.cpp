// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/preview.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using pixel = std::array<unsigned char, 3>;

// Filters a copy of one pixel, so each case starts from its own input.
pixel filtered(pixel p, const cutoffSet& cutoffs)
{
    filterPreview(p.data(), 1, cutoffs);
    return p;
}

} // namespace

TEST(preview, strictTestsInOrder)
{
    const pixel red{255, 0, 0};   // measures 73
    const pixel green{0, 255, 0}; // 28
    const pixel blue{0, 0, 255};  // 153
    const pixel black{0, 0, 0};
    const pixel white{255, 255, 255};
    struct row {
        const char* what;
        pixel in;
        cutoffSet cutoffs;
        pixel out;
    };
    // Below lower turns black, above upper turns white, and at the median each channel is
    // inverted; a measure equal to lower or upper is left alone. With lower 80, red (73) is
    // blackened, then black (0) is inverted at median 0 or whitened above upper -1. With upper 50,
    // red is whitened, then white (254) is inverted at median 254.
    const row cases[] = {
        {"red below lower 80", red, {80, 100, 256}, black},
        {"blue above upper 150", blue, {0, 100, 150}, white},
        {"green at median 28 is inverted", green, {0, 28, 256}, {255, 0, 255}},
        {"red exactly at lower 73", red, {73, 100, 256}, red},
        {"blue exactly at upper 153", blue, {0, 100, 153}, blue},
        {"black at lower 0", black, {0, 100, 256}, black},
        {"white below upper 256", white, {0, 100, 256}, white},
        {"between the cutoffs", {12, 34, 56}, {0, 100, 256}, {12, 34, 56}},
        // Out of order, each test sees what the one before it left.
        {"blackened, then inverted", red, {80, 0, 256}, white},
        {"whitened, then inverted", red, {0, 254, 50}, black},
        {"blackened, then whitened", red, {80, 100, -1}, white},
    };
    for (const row& c : cases)
        EXPECT_EQ(filtered(c.in, c.cutoffs), c.out) << c.what;
}

TEST(preview, onlyTheGivenPixelsAreTouched)
{
    // A count of 2 covers only the first two pixels: red is blackened and blue whitened, while the
    // third red stays as it was.
    std::array<unsigned char, 9> rgb = {255, 0, 0, 0, 0, 255, 255, 0, 0};
    filterPreview(rgb.data(), 2, cutoffSet{80, 100, 150});
    const std::array<unsigned char, 9> expected = {0, 0, 0, 255, 255, 255, 255, 0, 0};
    EXPECT_EQ(rgb, expected);
    filterPreview(nullptr, 0, cutoffSet{});
}
