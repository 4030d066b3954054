// SPDX-License-Identifier: GPL-3.0-or-later
// Finds the Exif orientation in the places each format keeps it: a small
// TIFF directory inside a JPEG's APP1 segment, a PNG's eXIf chunk or a WebP's
// EXIF chunk, or a TIFF's own first directory.

#include "formats/pictureOrientation.h"

#include <cstring>

namespace {

using orientationByte = unsigned char;

constexpr unsigned orientationTag = 274;
constexpr unsigned shortType = 3;
// Each chunk or segment costs a read; a file of nothing but empty ones stops
// being looked at long before it ends.
constexpr int maxOrientationSteps = 65536;

std::uint16_t orientationU16(const orientationByte* p, bool little)
{
    return std::uint16_t(little ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
}

std::uint32_t orientationU32(const orientationByte* p, bool little)
{
    return little
               ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24
               : std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

std::uint64_t orientationU64(const orientationByte* p, bool little)
{
    const std::uint64_t first = orientationU32(p, little);
    const std::uint64_t second = orientationU32(p + 4, little);
    return little ? first | second << 32 : first << 32 | second;
}

// Reads exactly `count` bytes inside [0, end) of the file. Every source reads
// all it is asked for short of the file's end, so one read does.
bool readInside(byteSource& source, std::uint64_t end, std::uint64_t offset, void* into, std::size_t count)
{
    if (end > source.size() || offset > end || count > end - offset)
        return false;
    return source.readAt(offset, into, count) == count;
}

pictureOrientation orientationFromValue(unsigned value)
{
    return value >= 1 && value <= 8 ? pictureOrientation(value) : pictureOrientation::upright;
}

// Tag 274 of the first directory of the TIFF structure at [start, end);
// offsets inside it count from `start`, as Exif has them.
pictureOrientation orientationInTiff(byteSource& source, std::uint64_t start, std::uint64_t end)
{
    orientationByte head[16];
    if (!readInside(source, end, start, head, 8))
        return pictureOrientation::upright;
    const bool little = head[0] == 'I' && head[1] == 'I';
    if (!little && !(head[0] == 'M' && head[1] == 'M'))
        return pictureOrientation::upright;
    const unsigned version = orientationU16(head + 2, little);
    const bool big = version == 43;
    if (version != 42 && !big)
        return pictureOrientation::upright;
    std::uint64_t directory = orientationU32(head + 4, little);
    if (big) {
        if (!readInside(source, end, start, head, 16))
            return pictureOrientation::upright;
        directory = orientationU64(head + 8, little);
    }
    const std::size_t countSize = big ? 8 : 2;
    const std::size_t entrySize = big ? 20 : 12;
    orientationByte field[20];
    if (directory > end - start || !readInside(source, end, start + directory, field, countSize))
        return pictureOrientation::upright;
    const std::uint64_t entries = big ? orientationU64(field, little) : orientationU16(field, little);
    std::uint64_t at = start + directory + countSize;
    for (std::uint64_t i = 0; i < entries && i < maxOrientationSteps; ++i, at += entrySize) {
        if (!readInside(source, end, at, field, entrySize))
            break;
        if (orientationU16(field, little) != orientationTag)
            continue;
        const std::uint64_t count = big ? orientationU64(field + 4, little) : orientationU32(field + 4, little);
        if (orientationU16(field + 2, little) != shortType || count != 1)
            break;
        return orientationFromValue(orientationU16(field + (big ? 12 : 8), little));
    }
    return pictureOrientation::upright;
}

// The Exif block of a PNG or WebP is the TIFF structure itself, though some
// writers put the JPEG segment's "Exif\0\0" before it.
pictureOrientation orientationInExifBlock(byteSource& source, std::uint64_t start, std::uint64_t end)
{
    orientationByte mark[6];
    if (readInside(source, end, start, mark, 6) && std::memcmp(mark, "Exif\0\0", 6) == 0)
        start += 6;
    return orientationInTiff(source, start, end);
}

bool isStandaloneMarker(int marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

// The first APP1 segment that holds Exif, before the first scan.
pictureOrientation orientationInJpeg(byteSource& source)
{
    const std::uint64_t end = source.size();
    std::uint64_t at = 2;
    for (int step = 0; step < maxOrientationSteps; ++step) {
        orientationByte marker[4];
        if (!readInside(source, end, at, marker, 2) || marker[0] != 0xFF)
            break;
        if (marker[1] == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker[1] == 0xDA || marker[1] == 0xD9)
            break;
        if (isStandaloneMarker(marker[1])) {
            at += 2;
            continue;
        }
        if (!readInside(source, end, at + 2, marker + 2, 2))
            break;
        const unsigned length = orientationU16(marker + 2, false);
        if (length < 2)
            break;
        orientationByte mark[6];
        if (marker[1] == 0xE1 && length >= 8 && readInside(source, end, at + 4, mark, 6) &&
            std::memcmp(mark, "Exif\0\0", 6) == 0) {
            const std::uint64_t segmentEnd = at + 2 + length;
            return orientationInTiff(source, at + 10, segmentEnd < end ? segmentEnd : end);
        }
        at += 2 + std::uint64_t(length);
    }
    return pictureOrientation::upright;
}

// The eXIf chunk, which comes before the picture's data.
pictureOrientation orientationInPng(byteSource& source)
{
    const std::uint64_t end = source.size();
    std::uint64_t at = 8;
    for (int step = 0; step < maxOrientationSteps; ++step) {
        orientationByte chunk[8];
        if (!readInside(source, end, at, chunk, 8) || std::memcmp(chunk + 4, "IDAT", 4) == 0 ||
            std::memcmp(chunk + 4, "IEND", 4) == 0)
            break;
        const std::uint64_t length = orientationU32(chunk, false);
        if (std::memcmp(chunk + 4, "eXIf", 4) == 0)
            return length <= end - at - 8 ? orientationInExifBlock(source, at + 8, at + 8 + length)
                                          : pictureOrientation::upright;
        at += 12 + length;
    }
    return pictureOrientation::upright;
}

// The EXIF chunk of an extended (VP8X) WebP.
pictureOrientation orientationInWebp(byteSource& source)
{
    const std::uint64_t end = source.size();
    std::uint64_t at = 12;
    for (int step = 0; step < maxOrientationSteps; ++step) {
        orientationByte chunk[8];
        if (!readInside(source, end, at, chunk, 8))
            break;
        const std::uint64_t length = orientationU32(chunk + 4, true);
        if (std::memcmp(chunk, "EXIF", 4) == 0)
            return length <= end - at - 8 ? orientationInExifBlock(source, at + 8, at + 8 + length)
                                          : pictureOrientation::upright;
        at += 8 + length + (length & 1);
    }
    return pictureOrientation::upright;
}

} // namespace

pictureOrientation orientationOf(pictureFormat format, byteSource& source)
{
    if (!factsOf(format).carriesOrientation)
        return pictureOrientation::upright;
    switch (format) {
    case pictureFormat::jpeg:
        return orientationInJpeg(source);
    case pictureFormat::png:
        return orientationInPng(source);
    case pictureFormat::webp:
        return orientationInWebp(source);
    case pictureFormat::tiff:
        return orientationInTiff(source, 0, source.size());
    default:
        return pictureOrientation::upright;
    }
}

pictureOrientation heifOrientation(unsigned quarterTurns, bool mirrored, unsigned mirrorMode)
{
    using turn = pictureOrientation;
    // Rows: quarter turns anticlockwise; columns: no mirror, top and bottom
    // swapped after the turn, left and right swapped after it.
    static const turn combined[4][3] = {
        {turn::upright, turn::flipped, turn::mirrored},
        {turn::turnedAnticlockwise, turn::transposed, turn::transverse},
        {turn::upsideDown, turn::mirrored, turn::flipped},
        {turn::turnedClockwise, turn::transverse, turn::transposed},
    };
    return combined[quarterTurns & 3][mirrored ? 1 + (mirrorMode & 1) : 0];
}
