// SPDX-License-Identifier: GPL-3.0-or-later
// Where each format keeps its Exif orientation, in either byte order, and
// what counts as naming none: a value out of range, the wrong type, a
// directory or chunk that runs past the file's end.

#include "formats/pictureOrientation.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// Builds small JPEG, PNG, WebP and TIFF files from byte helpers, each holding an Exif-style TIFF
// block whose first directory sets the orientation. Each case checks that orientationOf finds that
// value only where its format keeps it. byteString, u16 and u32 lay out integers in either byte
// order, and exifTiff builds the block that jpegWith, pngWith and webpWith wrap. Each case's bytes
// are read through a memorySource, and anything unreadable or misplaced is expected to read as
// upright.
std::string byteString(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

// Low byte first when little is true, else high byte first.
std::string u16(unsigned v, bool little)
{
    return little ? byteString({int(v & 0xFF), int(v >> 8)}) : byteString({int(v >> 8), int(v & 0xFF)});
}

// Built from two u16 halves, the low half first when little is true.
std::string u32(std::uint32_t v, bool little)
{
    return little ? u16(v & 0xFFFF, true) + u16(v >> 16, true) : u16(v >> 16, false) + u16(v & 0xFFFF, false);
}

// A TIFF structure whose first directory holds a filler tag and then the
// orientation (of `type`), as Exif blocks do.
std::string exifTiff(unsigned value, bool little, unsigned type = 3)
{
    // Eight header bytes come first, then the directory at offset 8 with 2 entries of 12 bytes,
    // then a zero next-directory offset, 38 bytes in all. The value is left-justified in its
    // four-byte field at bytes 30 and 31, so a cut at 24 bytes ends inside the orientation entry.
    return (little ? "II" : "MM") + u16(42, little) + u32(8, little) + u16(2, little) + u16(282, little) +
           u16(5, little) + u32(1, little) + u32(0, little) + u16(274, little) + u16(type, little) + u32(1, little) +
           u16(value, little) + u16(0, little) + u32(0, little);
}

std::string jpegWith(const std::string& app1Body)
{
    // APP0's length of 16 counts its two length bytes, "JFIF" and ten zeros.
    const std::string app0 = "\xFF\xE0" + u16(16, false) + "JFIF" + std::string(10, '\0');
    // APP1's length adds 2 for its own length field, so the TIFF block starts at byte 30.
    return "\xFF\xD8" + app0 + "\xFF\xE1" + u16(unsigned(app1Body.size() + 2), false) + app1Body + "\xFF\xDA" +
           std::string(20, '\0');
}

std::string pngChunkOf(const std::string& type, const std::string& data)
{
    // Big-endian length, type, data and a CRC left as zeros, which the eXIf cases still read.
    return u32(std::uint32_t(data.size()), false) + type + data + std::string(4, '\0');
}

std::string pngWith(const std::string& before, const std::string& after = "")
{
    return "\x89PNG\r\n\x1A\n" + pngChunkOf("IHDR", std::string(13, '\0')) + before + pngChunkOf("IDAT", "xx") + after +
           pngChunkOf("IEND", "");
}

std::string webpChunk(const std::string& type, const std::string& data)
{
    // A chunk of odd size gets one pad byte, so after the 3-byte VP8L the EXIF chunk starts one
    // byte further on.
    return type + u32(std::uint32_t(data.size()), true) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

std::string webpWith(const std::string& chunks)
{
    const std::string body = "WEBP" + webpChunk("VP8X", std::string(10, '\0')) + chunks;
    // The RIFF size counts everything from "WEBP" on.
    return "RIFF" + u32(std::uint32_t(body.size()), true) + body;
}

// The JPEG cut at 40 bytes ends ten bytes into its TIFF block, just past the entry count, before
// any entry is whole.
TEST(pictureOrientation, isFoundWhereEachFormatKeepsIt)
{
    const struct {
        const char* name;
        pictureFormat format;
        std::string file;
        pictureOrientation expected;
    } cases[] = {
        {"JPEG, big-endian", pictureFormat::jpeg, jpegWith("Exif\0\0"s + exifTiff(6, false)),
         pictureOrientation::turnedClockwise},
        {"JPEG, little-endian", pictureFormat::jpeg, jpegWith("Exif\0\0"s + exifTiff(8, true)),
         pictureOrientation::turnedAnticlockwise},
        {"JPEG, APP1 of XMP", pictureFormat::jpeg, jpegWith("http://ns.adobe.com/xap/1.0/\0"s + exifTiff(6, false)),
         pictureOrientation::upright},
        {"JPEG, Exif after the scan starts", pictureFormat::jpeg,
         "\xFF\xD8\xFF\xDA"s + u16(2, false) + "\xFF\xE1" + u16(28, false) + "Exif\0\0"s + exifTiff(6, false),
         pictureOrientation::upright},
        {"JPEG, APP1 cut short", pictureFormat::jpeg, jpegWith("Exif\0\0"s + exifTiff(6, false)).substr(0, 40),
         pictureOrientation::upright},
        {"PNG eXIf", pictureFormat::png, pngWith(pngChunkOf("eXIf", exifTiff(5, true))),
         pictureOrientation::transposed},
        {"PNG eXIf with the JPEG mark", pictureFormat::png,
         pngWith(pngChunkOf("eXIf", "Exif\0\0"s + exifTiff(7, false))), pictureOrientation::transverse},
        {"PNG eXIf after the data", pictureFormat::png, pngWith("", pngChunkOf("eXIf", exifTiff(5, true))),
         pictureOrientation::upright},
        {"PNG eXIf longer than the file", pictureFormat::png, pngWith(u32(4000, false) + "eXIf" + exifTiff(5, true)),
         pictureOrientation::upright},
        {"WebP EXIF after the picture", pictureFormat::webp,
         webpWith(webpChunk("VP8L", "abc") + webpChunk("EXIF", exifTiff(3, true))), pictureOrientation::upsideDown},
        {"WebP EXIF, big-endian", pictureFormat::webp, webpWith(webpChunk("EXIF", exifTiff(2, false))),
         pictureOrientation::mirrored},
        {"TIFF tag 274", pictureFormat::tiff, exifTiff(4, true), pictureOrientation::flipped},
        {"TIFF tag 274, big-endian", pictureFormat::tiff, exifTiff(6, false), pictureOrientation::turnedClockwise},
        {"value 0", pictureFormat::tiff, exifTiff(0, true), pictureOrientation::upright},
        {"value 9", pictureFormat::tiff, exifTiff(9, true), pictureOrientation::upright},
        {"a LONG, not a SHORT", pictureFormat::tiff, exifTiff(6, true, 4), pictureOrientation::upright},
        {"directory cut short", pictureFormat::tiff, exifTiff(6, true).substr(0, 24), pictureOrientation::upright},
        {"a format without Exif", pictureFormat::bmp, exifTiff(6, true), pictureOrientation::upright},
        {"empty file", pictureFormat::jpeg, "", pictureOrientation::upright},
    };
    // Each case's bytes go into a memorySource, and the case's name is printed when the
    // orientation differs.
    for (const auto& file : cases) {
        memorySource source(file.file);
        EXPECT_EQ(orientationOf(file.format, source), file.expected) << file.name;
    }
}

} // namespace
