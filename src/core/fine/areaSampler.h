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

class areaSampler {
public:
    // `picture` must outlive the sampler; a null picture reads as black.
    areaSampler(const pixelGrid& picture, int columns, int rows);

    // The sub-cells of one row of cells: inkSubCells a cell, each cell's rows
    // top to bottom, left to right.
    void sampleRow(int row, std::vector<sampleColour>& out) const;

private:
    // The picture pixels under one sub-cell along an axis, with their weights.
    struct span {
        int first = 0;
        std::vector<float> weights;
    };
    static std::vector<span> spansOf(int pictureSize, int subCells);

    pixelGrid source;
    int cellColumns;
    std::vector<span> across; // per sub-cell column
    std::vector<span> down;   // per sub-cell row
};
