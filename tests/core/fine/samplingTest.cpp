// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fine/areaSampler.h"
#include "core/fine/toneLevels.h"
#include "core/size/gridScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The samples asked of a decoder: several a cell, never more than the
// picture has nor fewer than the cells, and within the budget.
TEST(sampling, sampleGridsStayWithinThePictureAndTheBudget)
{
    struct row {
        const char* what;
        gridSize cells;
        long pictureWidth, pictureHeight;
        gridSize expected;
    };
    const row cases[] = {
        {"a large picture, small art", {120, 45}, 4000, 3000, {480, 360}},
        {"a picture smaller than the samples", {120, 45}, 300, 200, {300, 200}},
        {"a picture smaller than the cells", {120, 45}, 50, 20, {120, 45}},
        {"large art takes a quarter of the picture", {1000, 375}, 4896, 3264, {1224, 816}},
        {"or no fewer than the cells", {1000, 375}, 4000, 3000, {1000, 750}},
        {"never below a sample a cell", {2000, 2000}, 8000, 8000, {2000, 2000}},
    };
    for (const row& c : cases) {
        const gridSize got = sampleGridFor(c.cells, 4, 8, c.pictureWidth, c.pictureHeight);
        EXPECT_EQ(got.columns, c.expected.columns) << c.what;
        EXPECT_EQ(got.rows, c.expected.rows) << c.what;
        EXPECT_LE(got.columns * got.rows, std::max(maxSampleGridPixels, c.cells.columns * c.cells.rows)) << c.what;
    }
    gridRequest dialogs(120, 45);
    EXPECT_EQ(gridSizeFor(dialogs, 4000, 3000).columns, 120) << "one sample a cell is the dialog's grid";
    dialogs.samplesAcross = 4;
    dialogs.samplesDown = 8;
    EXPECT_EQ(gridSizeFor(dialogs, 4000, 3000).columns, 480);
}

// Each sub-cell is the mean of what lies under it, parts of pixels by their
// share: three pixels across one cell's four sub-columns.
TEST(sampling, subCellsAverageTheAreaTheyCover)
{
    const unsigned char pixels[] = {0, 0, 0, 255, 255, 255, 0, 0, 0};
    const areaSampler sampler(pixelGrid{3, 1, pixels}, 1, 1);
    std::vector<sampleColour> out;
    sampler.sampleRow(0, out);
    ASSERT_EQ(out.size(), std::size_t(inkSubCells));
    // Each sub-column covers 3/4 of a pixel: black; 1/4 black, 1/2 white; the mirror; black.
    const float expected[inkSubAcross] = {0.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.0f};
    for (int j = 0; j < inkSubDown; ++j)
        for (int i = 0; i < inkSubAcross; ++i)
            EXPECT_NEAR(out[std::size_t(j * inkSubAcross + i)].green, expected[i], 1e-5) << i << ", " << j;
    float valueOf[256];
    for (int level = 0; level < 256; ++level)
        valueOf[level] = float(level) / 255.0f;
    std::vector<float> values;
    sampler.sampleValueRow(0, valueOf, values);
    EXPECT_NEAR(values[1], 2.0f / 3.0f, 1e-5);

    const areaSampler missing(pixelGrid{}, 2, 1);
    missing.sampleRow(0, out);
    EXPECT_EQ(out.size(), std::size_t(2 * inkSubCells));
    EXPECT_EQ(out[5].red, 0.0f) << "a missing picture reads as black";
}

// The picture's own black and white: the 1% tails left out, and a picture
// of too narrow a range keeps the whole scale.
TEST(sampling, levelsComeFromThePicture)
{
    std::vector<unsigned char> pixels(3 * 200, 255);
    for (int i = 0; i < 100; ++i)
        pixels[std::size_t(3 * i)] = pixels[std::size_t(3 * i + 1)] = pixels[std::size_t(3 * i + 2)] = 51;
    const toneLevels levels = levelsOfPicture(pixelGrid{200, 1, pixels.data()});
    EXPECT_NEAR(levels.black, 0.2f, 1e-3);
    EXPECT_NEAR(levels.white, 1.0f, 1e-3);
    EXPECT_FLOAT_EQ(levels.inkWanted(1.0f, true), 0.0f) << "white paper takes no ink";
    EXPECT_FLOAT_EQ(levels.inkWanted(0.2f, false), 0.0f) << "on a dark page the darkest takes none";
    std::vector<unsigned char> flat(3 * 100, 128);
    const toneLevels whole = levelsOfPicture(pixelGrid{100, 1, flat.data()});
    EXPECT_EQ(whole.black, 0.0f);
    EXPECT_EQ(whole.white, 1.0f);
}
