// SPDX-License-Identifier: GPL-3.0-or-later
// Each cell's sub-cells as the average of the picture area they cover.
//
// The rule: the picture is laid over the grid of columns x rows cells, each
// cut into inkSubAcross x inkSubDown sub-cells, and a sub-cell's colour is the
// mean of the picture's pixels weighted by how much of each lies under it (a
// box filter of fractional extent, so any picture size maps onto any grid).
// The mean is taken of the stored sRGB values: the art is judged by the
// brightness people see per cell, which the stored values track. A picture
// smaller than the sub-cells gives each the pixel, or pixels, under it.
#pragma once

#include "core/fine/inkTable.h"
#include "core/rule/conversionTypes.h"

#include <vector>

// One sub-cell's colour, each channel 0..1.
struct sampleColour {
    float red = 0, green = 0, blue = 0;
};

// Perceived brightness 0..1 (the Rec. 601 weights).
inline float lightnessOf(const sampleColour& colour)
{
    return 0.299f * colour.red + 0.587f * colour.green + 0.114f * colour.blue;
}

// A pixel's lightness 0..255, as lightnessOf rounds it.
inline unsigned lightnessByte(const unsigned char* pixel)
{
    return (299u * pixel[0] + 587u * pixel[1] + 114u * pixel[2] + 500u) / 1000u;
}

class areaSampler {
public:
    // `picture` must outlive the sampler; a null picture reads as black.
    areaSampler(const pixelGrid& picture, int columns, int rows);

    // The sub-cells of one row of cells: inkSubCells a cell, each cell's rows
    // top to bottom, left to right.
    void sampleRow(int row, std::vector<sampleColour>& out) const;

    // The same of one value a pixel, `valueOf` of its Rec. 601 lightness in
    // 1/255 steps (lightnessByte): what a page without colour needs, at a
    // third of the work.
    void sampleValueRow(int row, const float (&valueOf)[256], std::vector<float>& out) const;

private:
    // The picture pixels under one sub-cell along an axis, with their weights.
    struct span {
        int first = 0;
        std::vector<float> weights;
    };
    static std::vector<span> spansOf(int pictureSize, int subCells);
    // The same across, flat: each sub-column's first pixel, and its weights
    // at weightsFrom[i] .. weightsFrom[i + 1].
    std::vector<int> firstAcross;
    std::vector<std::size_t> weightsFrom;
    std::vector<float> weightsAcross;
    // Each sub-cell of `row` from its pixels' `channels` values (a pixel's
    // values from `valuesOf`), into `out` as `store` puts them.
    template <typename value, typename pixelValues, typename storeValue>
    void resampleRow(int row, pixelValues valuesOf, storeValue store) const;

    pixelGrid source;
    int cellColumns;
    // Samples a cell across and down that carry detail: a picture coarser
    // than the sub-cells gives each sample to several (no finer than the
    // picture itself, halving from inkSubAcross x inkSubDown).
    int samplesAcross = inkSubAcross;
    int samplesDown = inkSubDown;
    std::vector<span> across; // per sample column
    std::vector<span> down;   // per sample row
};
