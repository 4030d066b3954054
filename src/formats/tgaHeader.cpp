// SPDX-License-Identifier: GPL-3.0-or-later
// TGA. wxTGAHandler fills its palette from the colour map's first entry
// index on, though the table only holds the map's length; looks an indexed
// picture's colours up in a palette it never loaded when there is no colour
// map; writes alpha for 16- and 32-bit pixels through a pointer it sets only
// when the pixels or the colour map have alpha; and reads raw pixel data
// without checking that it is all there.

#include "formats/formatChecks.h"

namespace headerChecks {

namespace {

std::string tgaProblem(const byteSource& source, const byte* header, std::uint64_t pixels)
{
    const int idLength = header[0], colourType = header[1], imageType = header[2];
    const unsigned mapStart = le16(header + 3), mapLength = le16(header + 5);
    const int mapBits = header[7], bits = header[16];
    const bool readable = (colourType == 0 || colourType == 1) && imageType != 0 && imageType != 32 &&
                          imageType != 33 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool mapped = colourType == 1;
    if (!readable || (mapped && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32))
        return {};
    if (mapped && mapLength > 0 && mapStart > 0)
        return "the colour map starts at entry " + number(mapStart);
    const bool indexed = imageType == 1 || imageType == 9;
    const bool truecolour = imageType == 2 || imageType == 10;
    const bool grey = imageType == 3 || imageType == 11;
    if (indexed && !mapped && mapLength > 0 && (bits == 8 || bits == 16))
        return "an indexed picture declares colours but has no colour map";
    const bool writesAlpha = ((indexed || grey) && bits == 16) || (truecolour && (bits == 16 || bits == 32));
    if (writesAlpha && mapped && (mapBits == 15 || mapBits == 24))
        return "the pixels have alpha but the colour map has none";
    const bool decoded = ((indexed || grey) && (bits == 8 || bits == 16)) || (truecolour && bits != 8);
    if (decoded && imageType < 9) {
        const std::uint64_t map = mapped ? std::uint64_t(mapLength) * (mapBits == 15 ? 2 : mapBits / 8) : 0;
        if (!holds(source, 18 + std::uint64_t(idLength) + map, pixels * unsigned(bits / 8)))
            return "the file ends before the picture data does";
    }
    return {};
}

} // namespace

headerVerdict checkTga(byteSource& source, std::uint64_t maxPixels)
{
    byte header[18];
    if (!readExact(source, 0, header, sizeof header))
        return malformed("the file ends inside the 18-byte header");
    // The decoder takes the origin off the size.
    const std::int64_t width = std::int64_t(le16(header + 12)) - le16(header + 8);
    const std::int64_t height = std::int64_t(le16(header + 14)) - le16(header + 10);
    if (width < 0 || height < 0)
        return malformed(width < 0 ? "the x origin lies beyond the width" : "the y origin lies beyond the height");
    const std::string empty = emptySide(std::uint64_t(width), std::uint64_t(height));
    if (!empty.empty())
        return malformed(empty);
    frameTally tally(maxPixels);
    if (!tally.admit(std::uint64_t(width), std::uint64_t(height)))
        return tally.verdict();
    const std::string problem = tgaProblem(source, header, std::uint64_t(width * height));
    return problem.empty() ? tally.verdict() : tally.refuse(problem);
}

} // namespace headerChecks
