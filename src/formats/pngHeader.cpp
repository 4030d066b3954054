// SPDX-License-Identifier: GPL-3.0-or-later
// PNG: libpng wants a 13-byte IHDR first.

#include "formats/formatChecks.h"

namespace headerChecks {

std::string readPngSize(byteSource& source, std::uint64_t start, std::uint32_t& width, std::uint32_t& height)
{
    byte head[33];
    if (!readExact(source, start, head, sizeof head))
        return "the file ends inside the PNG header";
    if (std::memcmp(head, pngSignature, 8) != 0)
        return "the PNG signature is wrong";
    if (be32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return "the first chunk is not a 13-byte IHDR";
    width = be32(head + 16);
    height = be32(head + 20);
    return emptySide(width, height);
}

headerVerdict checkPng(byteSource& source, std::uint64_t maxPixels)
{
    std::uint32_t width = 0, height = 0;
    const std::string problem = readPngSize(source, 0, width, height);
    if (!problem.empty())
        return malformed(problem);
    headerVerdict sized = singlePicture(width, height, maxPixels);
    // The toolkit refuses a PNG whose chunks stop short of IEND, but only
    // after waiting on the missing bytes: a 160-byte file whose data chunk
    // claims 15 KB kept a decoder busy for 15 s of processor time.
    if (std::uint64_t end = 0; sized.verdict == headerVerdict::kind::fine && !pngEnd(source, 0, end)) {
        sized.verdict = headerVerdict::kind::malformed;
        sized.reason = "the file ends before its last chunk (IEND)";
    }
    return sized;
}

// libpng reads through the IEND chunk; the file may not end first.
bool pngEnd(byteSource& source, std::uint64_t start, std::uint64_t& end)
{
    std::uint64_t at = start + 8;
    for (;;) {
        byte head[8];
        if (!readExact(source, at, head, sizeof head))
            return false;
        const std::uint32_t length = be32(head);
        if (length > 0x7FFFFFFF || !holds(source, at, 12 + std::uint64_t(length)))
            return false;
        at += 12 + std::uint64_t(length);
        if (std::memcmp(head + 4, "IEND", 4) == 0) {
            end = at;
            return true;
        }
    }
}

} // namespace headerChecks
