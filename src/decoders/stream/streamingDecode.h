// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding a JPEG or PNG straight into a conversion's grid: libjpeg and
// libpng with the toolkit's own settings, without the toolkit, a JPEG decoding only the rows the
// grid reads, so that a small grid of a large picture costs little time and
// memory, and neither holding more than the grid and a row.
#pragma once

#include "core/size/gridScale.h"
#include "formats/pictureHeader.h"

#include <cstdint>
#include <vector>

struct streamedGrid {
    std::uint32_t pictureWidth = 0;
    std::uint32_t pictureHeight = 0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::vector<std::uint8_t> rgb; // columns x rows
};

// The grid the toolkit's JPEG decoder followed by the default Scale would
// make. False whenever that cannot be promised (a kind of file not handled
// here, any warning or error of the decoder, no grid to make): the file then
// goes the toolkit's way, which reads it again from the start.
// The file is read from its start to its end, in order.
[[nodiscard]] bool jpegGridOf(byteSource& file, const gridRequest& wanted, streamedGrid& made);

// The same for a PNG: the toolkit's transformations, row by row.
[[nodiscard]] bool pngGridOf(byteSource& file, const gridRequest& wanted, streamedGrid& made);
