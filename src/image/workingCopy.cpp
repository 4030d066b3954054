// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/workingCopy.h"

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

wxImage makeWorkingCopy(const wxImage& source, long columns, long rows)
{
    if (!source.IsOk() || columns <= 0 || rows <= 0 || columns > INT_MAX || rows > INT_MAX)
        return wxImage();
    // The grid decoder's scaler rather than the toolkit's Scale, which leaves
    // a clear pixel's colour out of its block and the mask colour out of the
    // count: one rule for every picture, however it was decoded.
    const auto width = std::uint32_t(source.GetWidth());
    const auto height = std::uint32_t(source.GetHeight());
    const std::size_t rowBytes = std::size_t(width) * 3;
    try {
        gridScaler scaler(width, height, std::uint32_t(columns), std::uint32_t(rows));
        const unsigned char* rgb = source.GetData();
        for (std::uint32_t row = scaler.nextNeededRow(0); row < height; row = scaler.nextNeededRow(row + 1))
            scaler.addRow(row, rgb + row * rowBytes);
        wxImage grid(int(columns), int(rows), false);
        if (!grid.IsOk())
            return wxImage();
        std::copy(scaler.grid().begin(), scaler.grid().end(), grid.GetData());
        return grid;
    } catch (const std::bad_alloc&) {
        return wxImage(); // the callers say there was no memory for the grid
    } catch (const std::length_error&) {
        return wxImage();
    }
}

pixelGrid pixelGridOf(const wxImage& image)
{
    if (!image.IsOk())
        return pixelGrid();
    return pixelGrid{image.GetWidth(), image.GetHeight(), image.GetData()};
}

void layOverBackground(backgroundColour under, wxImage& picture)
{
    const std::size_t pixels = std::size_t(picture.GetWidth()) * std::size_t(picture.GetHeight());
    unsigned char* rgb = picture.GetData();
    if (picture.HasAlpha()) {
        const unsigned char* alpha = picture.GetAlpha();
        unsigned char rgba[4];
        for (std::size_t i = 0; i < pixels; ++i) {
            std::copy(rgb + 3 * i, rgb + 3 * i + 3, rgba);
            rgba[3] = alpha[i];
            layOver(rgba, 1, under);
            std::copy(rgba, rgba + 3, rgb + 3 * i);
        }
        picture.ClearAlpha();
    }
    if (picture.HasMask()) {
        const unsigned char mask[3] = {picture.GetMaskRed(), picture.GetMaskGreen(), picture.GetMaskBlue()};
        const unsigned char background[3] = {under.red, under.green, under.blue};
        for (std::size_t i = 0; i < pixels; ++i)
            if (std::equal(mask, mask + 3, rgb + 3 * i))
                std::copy(background, background + 3, rgb + 3 * i);
        picture.SetMask(false);
    }
}
