#include "core/fine/areaSampler.h"

#include <algorithm>
#include <cmath>

std::vector<areaSampler::span> areaSampler::spansOf(int pictureSize, int subCells)
{
    std::vector<span> spans(std::size_t(std::max(subCells, 0)));
    if (pictureSize <= 0)
        return spans;
    const double width = double(pictureSize) / double(subCells);
    for (int i = 0; i < subCells; ++i) {
        const double start = i * width, end = (i + 1) * width;
        span& covered = spans[std::size_t(i)];
        covered.first = std::min(int(std::floor(start)), pictureSize - 1);
        const int last = std::min(int(std::ceil(end)) - 1, pictureSize - 1);
        float total = 0;
        for (int pixel = covered.first; pixel <= std::max(last, covered.first); ++pixel) {
            const double overlap = std::min(end, pixel + 1.0) - std::max(start, double(pixel));
            covered.weights.push_back(float(std::max(overlap, 0.0)));
            total += covered.weights.back();
        }
        for (float& weight : covered.weights)
            weight = total > 0 ? weight / total : 1.0f / float(covered.weights.size());
    }
    return spans;
}

areaSampler::areaSampler(const pixelGrid& picture, int columns, int rows)
    : source(picture), cellColumns(std::max(columns, 0))
{
    if (!picture.rgb || picture.width <= 0 || picture.height <= 0)
        source = pixelGrid();
    across = spansOf(source.width, cellColumns * inkSubAcross);
    down = spansOf(source.height, std::max(rows, 0) * inkSubDown);
}

void areaSampler::sampleRow(int row, std::vector<sampleColour>& out) const
{
    out.assign(std::size_t(cellColumns) * inkSubCells, sampleColour());
    if (!source.rgb)
        return;
    std::vector<sampleColour> line(across.size());
    for (int subRow = 0; subRow < inkSubDown; ++subRow) {
        const span& rowsUnder = down[std::size_t(row * inkSubDown + subRow)];
        std::fill(line.begin(), line.end(), sampleColour());
        for (std::size_t k = 0; k < rowsUnder.weights.size(); ++k) {
            const unsigned char* pixels =
                source.rgb + std::size_t(rowsUnder.first + int(k)) * std::size_t(source.width) * 3;
            const float rowWeight = rowsUnder.weights[k] / 255.0f;
            for (std::size_t column = 0; column < across.size(); ++column) {
                const span& columnsUnder = across[column];
                float red = 0, green = 0, blue = 0;
                const unsigned char* pixel = pixels + std::size_t(columnsUnder.first) * 3;
                for (const float weight : columnsUnder.weights) {
                    red += weight * float(pixel[0]);
                    green += weight * float(pixel[1]);
                    blue += weight * float(pixel[2]);
                    pixel += 3;
                }
                line[column].red += rowWeight * red;
                line[column].green += rowWeight * green;
                line[column].blue += rowWeight * blue;
            }
        }
        for (std::size_t column = 0; column < across.size(); ++column) {
            const std::size_t cell = column / inkSubAcross, within = column % inkSubAcross;
            out[cell * inkSubCells + std::size_t(subRow) * inkSubAcross + within] = line[column];
        }
    }
}
