#include "image/workingCopy.h"

#include <algorithm>

wxImage makeWorkingCopy(const wxImage& source, long columns, long rows)
{
    if (!source.IsOk() || columns <= 0 || rows <= 0)
        return wxImage();
    return source.Scale(int(columns), int(rows));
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
