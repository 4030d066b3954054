// SPDX-License-Identifier: GPL-3.0-or-later
// PCX. wxPCXHandler allocates one scan line of bytes-per-line times planes
// and takes the width's worth of pixels from each plane of it. It reads only
// 8-bit pictures of one or three planes, version 5 or later.

#include "formats/formatChecks.h"

namespace headerChecks {

headerVerdict checkPcx(byteSource& source, std::uint64_t maxPixels)
{
    byte header[128];
    if (!readExact(source, 0, header, sizeof header))
        return malformed("the file ends inside the 128-byte header");
    const std::int64_t width = std::int64_t(le16(header + 8)) - le16(header + 4) + 1;
    const std::int64_t height = std::int64_t(le16(header + 10)) - le16(header + 6) + 1;
    if (width <= 0)
        return malformed("the right edge is left of the left edge");
    if (height <= 0)
        return malformed("the bottom edge is above the top edge");
    frameTally tally(maxPixels);
    if (!tally.admit(std::uint64_t(width), std::uint64_t(height)))
        return tally.verdict();
    const int version = header[1], bits = header[3], planes = header[65];
    const bool decoded = version >= 5 && bits == 8 && (planes == 1 || planes == 3);
    if (decoded && le16(header + 66) < width)
        return tally.refuse("the line length does not cover the width");
    return tally.verdict();
}

} // namespace headerChecks
