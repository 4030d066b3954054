// SPDX-License-Identifier: GPL-3.0-or-later
// WebP. libwebp sizes its output by the first chunk: the VP8 key frame's
// header, the VP8L header or the VP8X canvas. An animation's first frame is
// composited onto that canvas, so the canvas is what the decoder holds.

#include "formats/formatChecks.h"

namespace headerChecks {

namespace {

std::uint32_t le24(const byte* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

} // namespace

headerVerdict checkWebp(byteSource& source, std::uint64_t maxPixels)
{
    byte head[20];
    if (!readExact(source, 0, head, sizeof head))
        return malformed("the file ends inside the RIFF header");
    if (!isChunk(head, "RIFF") || !isChunk(head + 8, "WEBP"))
        return malformed("the file is not a RIFF WEBP file");
    const byte* const chunk = head + 12;
    byte data[10];
    std::uint64_t width = 0, height = 0;
    if (isChunk(chunk, "VP8 ")) {
        if (!readExact(source, sizeof head, data, 10))
            return malformed("the file ends inside the VP8 frame header");
        if (data[0] & 1)
            return malformed("the VP8 frame is not a key frame");
        if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A)
            return malformed("the VP8 start code is wrong");
        width = le16(data + 6) & 0x3FFFu;
        height = le16(data + 8) & 0x3FFFu;
    } else if (isChunk(chunk, "VP8L")) {
        if (!readExact(source, sizeof head, data, 5))
            return malformed("the file ends inside the VP8L header");
        if (data[0] != 0x2F)
            return malformed("the VP8L signature is wrong");
        const std::uint32_t fields = le32(data + 1);
        if (fields >> 29 != 0)
            return malformed("the VP8L version is not 0");
        width = (fields & 0x3FFFu) + 1;
        height = (fields >> 14 & 0x3FFFu) + 1;
    } else if (isChunk(chunk, "VP8X")) {
        if (!readExact(source, sizeof head, data, 10))
            return malformed("the file ends inside the VP8X chunk");
        width = std::uint64_t(le24(data + 4)) + 1;
        height = std::uint64_t(le24(data + 7)) + 1;
    } else {
        return malformed("the first chunk is not VP8, VP8L or VP8X");
    }
    return singlePicture(width, height, maxPixels);
}

} // namespace headerChecks
