// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures' first bytes built field by field, for the header checks' tests:
// each format's smallest well-formed header, and the harness that runs a
// table of them through the check.
#pragma once

#include "formats/pictureHeader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using namespace std::string_literals;
using kind = headerVerdict::kind;

// Builds the first bytes of many picture formats field by field from little- and big-endian
// integer writers, so each test can state every header field outright. Container builders (RIFF,
// IFF FORM, ISO-BMFF boxes, GIF sub-blocks) work out their length fields from the sizes of the
// parts already built. A test lists headerCase rows and hands them to expectCases, which runs each
// byte string through checkPictureHeader from a memorySource under a pixel limit and compares the
// verdict, and, where asked, the size and a piece of the reason. The limit a test gets when it
// names none is 16384 × 16384 pixels.
inline constexpr std::uint64_t defaultLimit = 16384ull * 16384;

// ---------------------------------------------------------------------------
// Byte builders

inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    // Each value is narrowed to char, so only its low byte is kept: 0xFF and -1 give the same
    // byte.
    for (int v : values)
        out += char(v);
    return out;
}

inline std::string zeros(std::size_t count) { return std::string(count, '\0'); }

inline std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}
// Only the low 16 bits are written, low byte first: le16(0x1234) gives 34 12.
inline std::string le16(unsigned v) { return bytes({int(v & 0xFF), int(v >> 8 & 0xFF)}); }
inline std::string be16(unsigned v) { return bytes({int(v >> 8 & 0xFF), int(v & 0xFF)}); }
// The low half goes first, so le32(0x01020304) gives 04 03 02 01.
inline std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
inline std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
inline std::string le64(std::uint64_t v) { return le32(std::uint32_t(v)) + le32(std::uint32_t(v >> 32)); }

// PNG: signature, IHDR, a token IDAT, IEND (CRCs are not looked at).
inline std::string pngChunk(const char* type, const std::string& data)
{
    // The length field counts the data alone, not the type or the four zero bytes standing where
    // the CRC goes.
    return be32(std::uint32_t(data.size())) + type + data + zeros(4);
}

inline std::string png(std::uint32_t width, std::uint32_t height)
{
    // IHDR holds 13 bytes: width, height, depth 8, colour type 2, then zero compression, filter
    // and interlace.
    return "\x89PNG\r\n\x1A\n"s + pngChunk("IHDR", be32(width) + be32(height) + bytes({8, 2, 0, 0, 0})) +
           pngChunk("IDAT", "x") + pngChunk("IEND", "");
}

// JPEG: SOI, APP0, a DHT whose table holds FF D9, the frame header, a scan
// with stuffed bytes, then whatever follows the scan.
inline std::string jpegSegment(int marker, const std::string& body)
{
    // The length counts its own two bytes plus the body but not the marker, so a 4-byte body gives
    // 6.
    return bytes({0xFF, marker}) + be16(unsigned(body.size() + 2)) + body;
}

inline std::string jpeg(unsigned width, unsigned height, const std::string& afterScan = "\xFF\xD9",
                        int frameMarker = 0xC0)
{
    // The frame header stores the height before the width. FF D9 sits inside a DHT body, and the
    // scan data holds FF 00, a stuffed byte, so neither of them is a marker.
    return bytes({0xFF, 0xD8}) + jpegSegment(0xE0, "JFIF"s + zeros(10)) +
           jpegSegment(0xC4, bytes({0x00, 0xFF, 0xD9, 0x01})) +
           jpegSegment(frameMarker, "\x08"s + be16(height) + be16(width) + bytes({1, 1, 0x11, 0})) +
           jpegSegment(0xDA, bytes({1, 1, 0, 0, 0x3F, 0})) + bytes({0x12, 0xFF, 0x00, 0x34}) + afterScan;
}

// GIF codes of one width, packed least significant bit first.
inline std::string packCodes(const std::vector<unsigned>& codes, int width)
{
    std::string out;
    unsigned buffer = 0;
    int held = 0;
    for (unsigned code : codes) {
        // Each code is placed above the bits still held, and whole bytes leave from the bottom.
        // For gifPixels(1), codes 4, 1 and 5 at width 3 give 332 with 9 bits held, so 0x4C goes
        // out, leaving 1.
        buffer |= code << held;
        for (held += width; held >= 8; held -= 8) {
            out += char(buffer & 0xFF);
            buffer >>= 8;
        }
    }
    // The last partial byte goes out with zero bits above, so 0x01 ends that example.
    if (held > 0)
        out += char(buffer & 0xFF);
    return out;
}

// LZW data with a root size of 2 (clear 4, end 5): a clear code before each
// pixel keeps every code three bits wide.
inline std::string gifPixels(std::uint64_t count)
{
    std::vector<unsigned> codes;
    for (std::uint64_t i = 0; i < count; ++i) {
        codes.push_back(4);
        codes.push_back(1);
    }
    // With a count of zero only the end code is written, one byte 0x05.
    codes.push_back(5);
    return packCodes(codes, 3);
}

inline std::string subBlocks(const std::string& data)
{
    std::string out;
    // Data is cut into sub-blocks of at most 255 bytes, each led by its length: 300 bytes become
    // 255 and then 45.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t count = std::min<std::size_t>(255, data.size() - at);
        out += char(count) + data.substr(at, count);
    }
    // The zero-length block ends the data. Empty data gives this byte alone.
    return out + '\0';
}

inline std::string gifImage(unsigned width, unsigned height, const std::string& data, int rootBits = 2)
{
    // An image separator, left and top of zero, the size, a packed byte of zero (no local colour
    // table), then the LZW root size.
    return "\x2C"s + le16(0) + le16(0) + le16(width) + le16(height) + '\0' + char(rootBits) + subBlocks(data);
}

inline std::string gifFrame(unsigned width, unsigned height)
{
    // The pixel count is taken in 64 bits so that width × height cannot wrap. Each pixel adds two
    // 3-bit codes to the data.
    return gifImage(width, height, gifPixels(std::uint64_t(width) * height));
}

// A graphic control extension, a comment extension holding "abc", and a NETSCAPE2.0 application
// extension with its loop sub-block.
inline const std::string gifExtensions = "\x21\xF9\x04\x00\x00\x00\x00\x00"s +
                                         "\x21\xFE\x03"
                                         "abc\x00"s +
                                         "\x21\xFF\x0B"
                                         "NETSCAPE2.0\x03\x01\x00\x00\x00"s;

inline std::string gif(unsigned screenWidth, unsigned screenHeight, const std::string& blocks,
                       const char* version = "89a", const std::string& trailer = ";")
{
    // The packed byte 0x80 sets the global colour table flag with a size field of 0, which means
    // two entries; zeros(6) is that table.
    return "GIF"s + version + le16(screenWidth) + le16(screenHeight) + bytes({0x80, 0, 0}) + zeros(6) + blocks +
           trailer;
}

// BMP with a 40-byte header; a zero palette of `colours` entries (or the
// depth's full palette when 0).
inline std::string bmp(int width, int height, int bits, int compression, int colours, const std::string& pixels)
{
    // When colours is 0, depths below 16 get 2^bits entries (8 bits gives 256), and 16 bits and
    // above get none.
    const int entries = colours != 0 ? colours : bits < 16 ? 1 << bits : 0;
    // The image size field is the pixel data's length. zeros(8) covers the resolutions, and the
    // important-colours count is 0.
    const std::string info = le32(40) + le32(std::uint32_t(width)) + le32(std::uint32_t(height)) + le16(1) +
                             le16(unsigned(bits)) + le32(std::uint32_t(compression)) +
                             le32(std::uint32_t(pixels.size())) + zeros(8) + le32(std::uint32_t(colours)) + zeros(4);
    // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per entry:
    // at 8 bits with a full palette that is 1078.
    const std::uint32_t offset = std::uint32_t(14 + info.size() + 4 * entries);
    return "BM" + le32(offset + std::uint32_t(pixels.size())) + zeros(4) + le32(offset) + info +
           zeros(4 * std::size_t(entries)) + pixels;
}

inline std::string bmpRows(int width, int height, int bits)
{
    // Rows are padded to whole 32-bit words. At width 3 and 24 bits, (72 + 31) / 32 × 4 gives 12
    // bytes per row.
    return zeros(std::size_t(height) * ((width * bits + 31) / 32 * 4));
}

inline std::string os2Bmp(int width, int height)
{
    // A 12-byte core header with 16-bit sizes after the 14-byte file header, so pixels start at
    // 26. There is no palette at 24 bits.
    return "BM" + le32(26 + std::uint32_t(width * height * 4)) + zeros(4) + le32(26) + le32(12) +
           le16(unsigned(width)) + le16(unsigned(height)) + le16(1) + le16(24) + bmpRows(width, height, 24);
}

// An icon's 32-bit bitmap: its header counts the mask rows in the height.
inline std::string iconBitmapHeader(int width, int height, int bits = 32, int colours = 0)
{
    // The height is doubled to cover the colour rows and the 1-bit mask rows: a 16 × 16 icon says
    // 32.
    return le32(40) + le32(std::uint32_t(width)) + le32(std::uint32_t(2 * height)) + le16(1) + le16(unsigned(bits)) +
           zeros(16) + le32(std::uint32_t(colours)) + zeros(4);
}

inline std::string iconBitmap(int width, int height)
{
    // 32-bit colour rows, then the AND mask at 1 bit per pixel with padded rows.
    return iconBitmapHeader(width, height) + zeros(std::size_t(width * height * 4)) + bmpRows(width, height, 1);
}

// directoryWidth fills both the width byte and the height byte of its directory entry.
// directoryColours fills the colour count byte.
struct iconEntry {
    int directoryWidth;
    int directoryColours;
    std::string data;
};

inline std::string icon(const std::vector<iconEntry>& entries, unsigned type = 1)
{
    // Reserved 0, the type (1 by default), then the entry count.
    std::string directory = le16(0) + le16(type) + le16(unsigned(entries.size())), data;
    // Data starts after the 6-byte header and 16 bytes per entry, so two entries start at 38.
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    for (const iconEntry& e : entries) {
        // Each entry says 1 plane and 32 bits, then its data size and its offset. Offsets follow
        // the order of the entries.
        directory += bytes({e.directoryWidth, e.directoryWidth, e.directoryColours, 0}) + le16(1) + le16(32) +
                     le32(std::uint32_t(e.data.size())) + le32(offset);
        offset += std::uint32_t(e.data.size());
        data += e.data;
    }
    return directory + data;
}

inline std::string smallIcon(int size) { return icon({{size, 0, iconBitmap(size, size)}}); }

inline std::string riffChunk(const char* id, const std::string& data)
{
    // An odd-sized chunk gets a pad byte that its size field does not count.
    return id + le32(std::uint32_t(data.size())) + data + (data.size() % 2 ? "\0"s : ""s);
}

inline std::string aniHeader(std::int32_t frames, std::int32_t steps, std::int32_t width = 0, std::int32_t height = 0)
{
    // The 36 counts the nine 32-bit fields, its own included. zeros(8) fills the two fields after
    // the size, and the last two fields are 1.
    return riffChunk("anih", le32(36) + le32(std::uint32_t(frames)) + le32(std::uint32_t(steps)) +
                                 le32(std::uint32_t(width)) + le32(std::uint32_t(height)) + zeros(8) + le32(1) +
                                 le32(1));
}

inline std::string riffForm(const char* type, const std::string& chunks)
{
    // The RIFF size counts the 4-byte form type and the chunks, not "RIFF" or the size field
    // itself.
    return "RIFF" + le32(std::uint32_t(4 + chunks.size())) + type + chunks;
}

inline std::string ani(const std::string& chunks) { return riffForm("ACON", chunks); }

inline std::string aniIcons(const std::vector<std::string>& icons)
{
    // A LIST chunk of type "fram" holding one "icon" chunk per given icon.
    std::string list = "fram";
    for (const std::string& i : icons)
        list += riffChunk("icon", i);
    return riffChunk("LIST", list);
}

inline std::string aniSequence(std::initializer_list<std::int32_t> steps)
{
    std::string data;
    for (std::int32_t s : steps)
        data += le32(std::uint32_t(s));
    return riffChunk("seq ", data);
}

inline std::string pcx(unsigned xMin, unsigned yMin, unsigned xMax, unsigned yMax, int bits, int planes,
                       unsigned bytesPerLine, int version = 5)
{
    std::string header = bytes({10, version, 1, bits}) + le16(xMin) + le16(yMin) + le16(xMax) + le16(yMax) + zeros(53) +
                         char(planes) + le16(bytesPerLine);
    return header + zeros(128 - header.size()) + zeros(16);
}

struct tiffEntry {
    unsigned tag, type;
    std::uint32_t value;
};

inline std::string tiff(const std::vector<tiffEntry>& entries, bool little = true)
{
    auto u16 = little ? le16 : be16;
    auto u32 = little ? le32 : be32;
    std::string out = (little ? "II" : "MM") + u16(42) + u32(8) + u16(unsigned(entries.size()));
    for (const tiffEntry& e : entries)
        out += u16(e.tag) + u16(e.type) + u32(1) + (e.type == 3 ? u16(e.value) + u16(0) : u32(e.value));
    // A next-directory offset of 0 ends the chain after this one directory.
    return out + u32(0);
}

inline std::string bigTiff(std::uint64_t width, std::uint64_t height)
{
    // Version 43, offsets of 8 bytes and the first directory at 16. It holds two 20-byte entries
    // of type 16 (64-bit values) and then a zero next offset.
    return "II" + le16(43) + le16(8) + le16(0) + le64(16) + le64(2) + le16(256) + le16(16) + le64(1) + le64(width) +
           le16(257) + le16(16) + le64(1) + le64(height) + le64(0);
}

inline std::string tga(int colourType, int imageType, int bits, unsigned width, unsigned height,
                       const std::string& rest, unsigned mapStart = 0, unsigned mapLength = 0, int mapBits = 0,
                       unsigned xOrigin = 0)
{
    // An empty ID field, the colour map fields, a zero y origin, the size and depth, then
    // descriptor 0x20 for rows stored from the top.
    return bytes({0, colourType, imageType}) + le16(mapStart) + le16(mapLength) + char(mapBits) + le16(xOrigin) +
           le16(0) + le16(width) + le16(height) + bytes({bits, 0x20}) + rest;
}

inline std::string iffChunk(const char* id, const std::string& data)
{
    return id + be32(std::uint32_t(data.size())) + data + (data.size() % 2 ? "\0"s : ""s);
}

inline std::string bitmapHeader(unsigned width, unsigned height, int planes, int compression = 0,
                                unsigned transparent = 0)
{
    // BMHD holds 20 bytes: size, a zero position, planes, masking 0, compression, a pad, the
    // transparent colour, a 1:1 aspect and the page size.
    return iffChunk("BMHD", be16(width) + be16(height) + zeros(4) + bytes({planes, 0, compression, 0}) +
                                be16(transparent) + bytes({1, 1}) + be16(width) + be16(height));
}

inline std::string form(const char* type, const std::string& chunks)
{
    // As with RIFF, the size counts the 4-byte type plus the chunks.
    return "FORM" + be32(std::uint32_t(4 + chunks.size())) + type + chunks;
}

// Two black RGB entries, 6 bytes, so no pad byte is needed.
inline const std::string twoColours = iffChunk("CMAP", zeros(6));

inline std::string xpm(const std::string& values, const std::vector<std::string>& strings,
                       const std::string& tail = "};\n")
{
    // `values` becomes the first quoted string, ahead of the colour and pixel strings.
    std::string out = "/* XPM */\nstatic char *picture[] = {\n\"" + values + "\",\n";
    for (const std::string& s : strings)
        out += "\"" + s + "\",\n";
    return out + tail;
}


// WebP: a RIFF container round its chunks; the bitstreams past their headers
// are not looked at.
inline std::string le24(std::uint32_t v) { return le16(v & 0xFFFF) + bytes({int(v >> 16 & 0xFF)}); }

inline std::string webp(const std::string& chunks) { return riffForm("WEBP", chunks); }

inline std::string webpLossy(unsigned width, unsigned height, int frameTag = 0x10)
{
    // A 3-byte frame tag whose low bit 0 marks a key frame, then the start code, the 16-bit sizes
    // and zeros standing for the bitstream.
    return webp(riffChunk("VP8 ", bytes({frameTag, 0, 0, 0x9D, 0x01, 0x2A}) + le16(width) + le16(height) + zeros(8)));
}

inline std::string webpLossless(unsigned width, unsigned height, unsigned version = 0)
{
    // The sizes are stored minus one in 14 bits each and the version from bit 29. For 9 × 7 the
    // word is 8 | 6 << 14 = 98312.
    return webp(riffChunk("VP8L", "\x2F"s + le32((width - 1) | (height - 1) << 14 | version << 29) + zeros(4)));
}

inline std::string webpCanvas(std::uint32_t width, std::uint32_t height)
{
    // Flag 0x02 marks an animation, and the canvas sizes are stored minus one in 24 bits. The ANMF
    // data is a 16-byte frame header followed by a nested VP8L chunk.
    return webp(riffChunk("VP8X", bytes({0x02, 0, 0, 0}) + le24(width - 1) + le24(height - 1)) +
                riffChunk("ANIM", zeros(6)) + riffChunk("ANMF", zeros(16) + riffChunk("VP8L", zeros(5))));
}

// AVIF and HEIC: ISO-BMFF boxes, an image item's properties in
// meta > iprp > ipco, tied to items by meta > iprp > ipma.
inline std::string box(const char* type, const std::string& data)
{
    // The size includes the box's own 8-byte header.
    return be32(std::uint32_t(8 + data.size())) + type + data;
}
// The version byte and the three flag bytes are all zero.
inline std::string fullBox(const char* type, const std::string& data) { return box(type, zeros(4) + data); }
inline std::string ispe(std::uint32_t width, std::uint32_t height)
{
    return fullBox("ispe", be32(width) + be32(height));
}
inline std::string irot(int quarterTurns) { return box("irot", bytes({quarterTurns})); }
inline std::string imir(int mode) { return box("imir", bytes({mode})); }
inline const std::string avifBrands = box("ftyp", "avif"s + zeros(4) + "mif1miaf");
inline const std::string heicBrands = box("ftyp", "mif1"s + zeros(4) + "mif1heicmiaf");

// The property associations of one item (ipma version 0: 16-bit item
// numbers, 8-bit property numbers counted from 1).
inline std::string associations(unsigned item, std::initializer_list<int> properties)
{
    // The item number, the count of associations, then one byte per property: an index counted
    // from 1 in ipco order, with the essential bit clear.
    std::string entry = be16(item) + bytes({int(properties.size())});
    for (int index : properties)
        entry += char(index);
    // Version 0 with zero flags and one entry.
    return fullBox("ipma", be32(1) + entry);
}

inline std::string heif(const std::string& brands, const std::string& properties, const std::string& before = "",
                        const std::string& propertyAssociations = fullBox("ipma", zeros(4)))
{
    // `before` lands between ftyp and meta. meta holds a "pict" handler, primary item 1, and the
    // properties with their associations. The default ipma has no entries.
    return brands + before +
           fullBox("meta", fullBox("hdlr", zeros(4) + "pict" + zeros(13)) + fullBox("pitm", be16(1)) +
                               box("iprp", box("ipco", properties) + propertyAssociations)) +
           box("mdat", "pixels");
}

inline std::string avif(const std::string& properties, const std::string& before = "")
{
    return heif(avifBrands, properties, before);
}

// ---------------------------------------------------------------------------

struct headerCase {
    const char* name;
    pictureFormat format;
    std::string bytes;
    kind verdict;
    // When both stay 0, expectCases skips the size check.
    std::uint64_t width = 0, height = 0;
    std::string reason = {}; // a part of the reason, when it matters
};

inline headerVerdict check(pictureFormat format, const std::string& file, std::uint64_t maxPixels = defaultLimit)
{
    memorySource source(file);
    return checkPictureHeader(format, source, maxPixels);
}

inline void expectCases(const std::vector<headerCase>& cases, std::uint64_t maxPixels = defaultLimit)
{
    for (const headerCase& c : cases) {
        const headerVerdict got = check(c.format, c.bytes, maxPixels);
        // Verdicts are compared as integers, and a failure prints the case name with the reason
        // the check gave.
        EXPECT_EQ(int(got.verdict), int(c.verdict)) << c.name << ": " << got.reason;
        if (c.width != 0 || c.height != 0) {
            EXPECT_EQ(got.width, c.width) << c.name;
            EXPECT_EQ(got.height, c.height) << c.name;
        }
        if (!c.reason.empty()) {
            // The reason needs only to contain the expected text, not to equal it.
            EXPECT_NE(got.reason.find(c.reason), std::string::npos) << c.name << ": " << got.reason;
        }
    }
}
