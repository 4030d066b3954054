#include "image/workingCopy.h"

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
