// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/pictureFormats.h"

#include <algorithm>

// Takes the rows whose pasteRank is above 0, sorted by rank, and lists each row's non-empty
// pastedTypes in their order. BMP at rank 2 thus adds image/bmp, then image/x-bmp, after PNG's
// image/png.
std::vector<std::string_view> pastedPictureTypes()
{
    std::vector<const pictureFormatFacts*> pasted;
    for (const pictureFormatFacts& row : pictureFormats)
        if (row.pasteRank > 0)
            pasted.push_back(&row);
    std::sort(pasted.begin(), pasted.end(),
              [](const pictureFormatFacts* a, const pictureFormatFacts* b) { return a->pasteRank < b->pasteRank; });
    std::vector<std::string_view> types;
    for (const pictureFormatFacts* row : pasted)
        for (const std::string_view type : row->pastedTypes)
            if (!type.empty())
                types.push_back(type);
    return types;
}
