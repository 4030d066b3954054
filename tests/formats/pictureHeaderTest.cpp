#include "formats/pictureHeader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;
using kind = headerVerdict::kind;

namespace {

constexpr std::uint64_t defaultLimit = 16384ull * 16384;

// ---------------------------------------------------------------------------
// Byte builders

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

std::string zeros(std::size_t count) { return std::string(count, '\0'); }

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}
std::string le16(unsigned v) { return bytes({int(v & 0xFF), int(v >> 8 & 0xFF)}); }
std::string be16(unsigned v) { return bytes({int(v >> 8 & 0xFF), int(v & 0xFF)}); }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
std::string le64(std::uint64_t v) { return le32(std::uint32_t(v)) + le32(std::uint32_t(v >> 32)); }

// PNG: signature, IHDR, a token IDAT, IEND (CRCs are not looked at).
std::string pngChunk(const char* type, const std::string& data)
{
    return be32(std::uint32_t(data.size())) + type + data + zeros(4);
}

std::string png(std::uint32_t width, std::uint32_t height)
{
    return "\x89PNG\r\n\x1A\n"s + pngChunk("IHDR", be32(width) + be32(height) + bytes({8, 2, 0, 0, 0}))
        + pngChunk("IDAT", "x") + pngChunk("IEND", "");
}

// JPEG: SOI, APP0, a DHT whose table holds FF D9, the frame header, a scan
// with stuffed bytes, then whatever follows the scan.
std::string jpegSegment(int marker, const std::string& body)
{
    return bytes({0xFF, marker}) + be16(unsigned(body.size() + 2)) + body;
}

std::string jpeg(unsigned width, unsigned height, const std::string& afterScan = "\xFF\xD9", int frameMarker = 0xC0)
{
    return bytes({0xFF, 0xD8}) + jpegSegment(0xE0, "JFIF"s + zeros(10))
        + jpegSegment(0xC4, bytes({0x00, 0xFF, 0xD9, 0x01}))
        + jpegSegment(frameMarker, "\x08"s + be16(height) + be16(width) + bytes({1, 1, 0x11, 0}))
        + jpegSegment(0xDA, bytes({1, 1, 0, 0, 0x3F, 0})) + bytes({0x12, 0xFF, 0x00, 0x34}) + afterScan;
}

// GIF codes of one width, packed least significant bit first.
std::string packCodes(const std::vector<unsigned>& codes, int width)
{
    std::string out;
    unsigned buffer = 0;
    int held = 0;
    for (unsigned code : codes) {
        buffer |= code << held;
        for (held += width; held >= 8; held -= 8) {
            out += char(buffer & 0xFF);
            buffer >>= 8;
        }
    }
    if (held > 0)
        out += char(buffer & 0xFF);
    return out;
}

// LZW data with a root size of 2 (clear 4, end 5): a clear code before each
// pixel keeps every code three bits wide.
std::string gifPixels(std::uint64_t count)
{
    std::vector<unsigned> codes;
    for (std::uint64_t i = 0; i < count; ++i) {
        codes.push_back(4);
        codes.push_back(1);
    }
    codes.push_back(5);
    return packCodes(codes, 3);
}

std::string subBlocks(const std::string& data)
{
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t count = std::min<std::size_t>(255, data.size() - at);
        out += char(count) + data.substr(at, count);
    }
    return out + '\0';
}

std::string gifImage(unsigned width, unsigned height, const std::string& data, int rootBits = 2)
{
    return "\x2C"s + le16(0) + le16(0) + le16(width) + le16(height) + '\0' + char(rootBits) + subBlocks(data);
}

std::string gifFrame(unsigned width, unsigned height)
{
    return gifImage(width, height, gifPixels(std::uint64_t(width) * height));
}

const std::string gifExtensions = "\x21\xF9\x04\x00\x00\x00\x00\x00"s + "\x21\xFE\x03" "abc\x00"s
    + "\x21\xFF\x0B" "NETSCAPE2.0\x03\x01\x00\x00\x00"s;

std::string gif(unsigned screenWidth, unsigned screenHeight, const std::string& blocks, const char* version = "89a",
    const std::string& trailer = ";")
{
    return "GIF"s + version + le16(screenWidth) + le16(screenHeight) + bytes({0x80, 0, 0}) + zeros(6) + blocks
        + trailer;
}

// BMP with a 40-byte header; a zero palette of `colours` entries (or the
// depth's full palette when 0).
std::string bmp(int width, int height, int bits, int compression, int colours, const std::string& pixels)
{
    const int entries = colours != 0 ? colours : bits < 16 ? 1 << bits : 0;
    const std::string info = le32(40) + le32(std::uint32_t(width)) + le32(std::uint32_t(height)) + le16(1)
        + le16(unsigned(bits)) + le32(std::uint32_t(compression)) + le32(std::uint32_t(pixels.size())) + zeros(8)
        + le32(std::uint32_t(colours)) + zeros(4);
    const std::uint32_t offset = std::uint32_t(14 + info.size() + 4 * entries);
    return "BM" + le32(offset + std::uint32_t(pixels.size())) + zeros(4) + le32(offset) + info
        + zeros(4 * std::size_t(entries)) + pixels;
}

std::string bmpRows(int width, int height, int bits)
{
    return zeros(std::size_t(height) * ((width * bits + 31) / 32 * 4));
}

std::string os2Bmp(int width, int height)
{
    return "BM" + le32(26 + std::uint32_t(width * height * 4)) + zeros(4) + le32(26) + le32(12) + le16(unsigned(width))
        + le16(unsigned(height)) + le16(1) + le16(24) + bmpRows(width, height, 24);
}

// An icon's 32-bit bitmap: its header counts the mask rows in the height.
std::string iconBitmapHeader(int width, int height, int bits = 32, int colours = 0)
{
    return le32(40) + le32(std::uint32_t(width)) + le32(std::uint32_t(2 * height)) + le16(1) + le16(unsigned(bits))
        + zeros(16) + le32(std::uint32_t(colours)) + zeros(4);
}

std::string iconBitmap(int width, int height)
{
    return iconBitmapHeader(width, height) + zeros(std::size_t(width * height * 4)) + bmpRows(width, height, 1);
}

struct iconEntry {
    int directoryWidth;
    int directoryColours;
    std::string data;
};

std::string icon(const std::vector<iconEntry>& entries, unsigned type = 1)
{
    std::string directory = le16(0) + le16(type) + le16(unsigned(entries.size())), data;
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    for (const iconEntry& e : entries) {
        directory += bytes({e.directoryWidth, e.directoryWidth, e.directoryColours, 0}) + le16(1) + le16(32)
            + le32(std::uint32_t(e.data.size())) + le32(offset);
        offset += std::uint32_t(e.data.size());
        data += e.data;
    }
    return directory + data;
}

std::string smallIcon(int size) { return icon({{size, 0, iconBitmap(size, size)}}); }

std::string riffChunk(const char* id, const std::string& data)
{
    return id + le32(std::uint32_t(data.size())) + data + (data.size() % 2 ? "\0"s : ""s);
}

std::string aniHeader(std::int32_t frames, std::int32_t steps, std::int32_t width = 0, std::int32_t height = 0)
{
    return riffChunk("anih",
        le32(36) + le32(std::uint32_t(frames)) + le32(std::uint32_t(steps)) + le32(std::uint32_t(width))
            + le32(std::uint32_t(height)) + zeros(8) + le32(1) + le32(1));
}

std::string riffForm(const char* type, const std::string& chunks)
{
    return "RIFF" + le32(std::uint32_t(4 + chunks.size())) + type + chunks;
}

std::string ani(const std::string& chunks) { return riffForm("ACON", chunks); }

std::string aniIcons(const std::vector<std::string>& icons)
{
    std::string list = "fram";
    for (const std::string& i : icons)
        list += riffChunk("icon", i);
    return riffChunk("LIST", list);
}

std::string aniSequence(std::initializer_list<std::int32_t> steps)
{
    std::string data;
    for (std::int32_t s : steps)
        data += le32(std::uint32_t(s));
    return riffChunk("seq ", data);
}

std::string pcx(unsigned xMin, unsigned yMin, unsigned xMax, unsigned yMax, int bits, int planes, unsigned bytesPerLine,
    int version = 5)
{
    std::string header = bytes({10, version, 1, bits}) + le16(xMin) + le16(yMin) + le16(xMax) + le16(yMax) + zeros(53)
        + char(planes) + le16(bytesPerLine);
    return header + zeros(128 - header.size()) + zeros(16);
}

struct tiffEntry {
    unsigned tag, type;
    std::uint32_t value;
};

std::string tiff(const std::vector<tiffEntry>& entries, bool little = true)
{
    auto u16 = little ? le16 : be16;
    auto u32 = little ? le32 : be32;
    std::string out = (little ? "II" : "MM") + u16(42) + u32(8) + u16(unsigned(entries.size()));
    for (const tiffEntry& e : entries)
        out += u16(e.tag) + u16(e.type) + u32(1) + (e.type == 3 ? u16(e.value) + u16(0) : u32(e.value));
    return out + u32(0);
}

std::string bigTiff(std::uint64_t width, std::uint64_t height)
{
    return "II" + le16(43) + le16(8) + le16(0) + le64(16) + le64(2) + le16(256) + le16(16) + le64(1) + le64(width)
        + le16(257) + le16(16) + le64(1) + le64(height) + le64(0);
}

std::string tga(int colourType, int imageType, int bits, unsigned width, unsigned height, const std::string& rest,
    unsigned mapStart = 0, unsigned mapLength = 0, int mapBits = 0, unsigned xOrigin = 0)
{
    return bytes({0, colourType, imageType}) + le16(mapStart) + le16(mapLength) + char(mapBits) + le16(xOrigin)
        + le16(0) + le16(width) + le16(height) + bytes({bits, 0x20}) + rest;
}

std::string iffChunk(const char* id, const std::string& data)
{
    return id + be32(std::uint32_t(data.size())) + data + (data.size() % 2 ? "\0"s : ""s);
}

std::string bitmapHeader(unsigned width, unsigned height, int planes, int compression = 0, unsigned transparent = 0)
{
    return iffChunk("BMHD",
        be16(width) + be16(height) + zeros(4) + bytes({planes, 0, compression, 0}) + be16(transparent) + bytes({1, 1})
            + be16(width) + be16(height));
}

std::string form(const char* type, const std::string& chunks)
{
    return "FORM" + be32(std::uint32_t(4 + chunks.size())) + type + chunks;
}

const std::string twoColours = iffChunk("CMAP", zeros(6));

std::string xpm(const std::string& values, const std::vector<std::string>& strings, const std::string& tail = "};\n")
{
    std::string out = "/* XPM */\nstatic char *picture[] = {\n\"" + values + "\",\n";
    for (const std::string& s : strings)
        out += "\"" + s + "\",\n";
    return out + tail;
}


// WebP: a RIFF container round its chunks; the bitstreams past their headers
// are not looked at.
std::string le24(std::uint32_t v) { return le16(v & 0xFFFF) + bytes({int(v >> 16 & 0xFF)}); }

std::string webp(const std::string& chunks) { return riffForm("WEBP", chunks); }

std::string webpLossy(unsigned width, unsigned height, int frameTag = 0x10)
{
    return webp(riffChunk("VP8 ", bytes({frameTag, 0, 0, 0x9D, 0x01, 0x2A}) + le16(width) + le16(height) + zeros(8)));
}

std::string webpLossless(unsigned width, unsigned height, unsigned version = 0)
{
    return webp(riffChunk("VP8L", "\x2F"s + le32((width - 1) | (height - 1) << 14 | version << 29) + zeros(4)));
}

std::string webpCanvas(std::uint32_t width, std::uint32_t height)
{
    return webp(riffChunk("VP8X", bytes({0x02, 0, 0, 0}) + le24(width - 1) + le24(height - 1))
        + riffChunk("ANIM", zeros(6)) + riffChunk("ANMF", zeros(16) + riffChunk("VP8L", zeros(5))));
}

// AVIF and HEIC: ISO-BMFF boxes, an image item's properties in
// meta > iprp > ipco, tied to items by meta > iprp > ipma.
std::string box(const char* type, const std::string& data) { return be32(std::uint32_t(8 + data.size())) + type + data; }
std::string fullBox(const char* type, const std::string& data) { return box(type, zeros(4) + data); }
std::string ispe(std::uint32_t width, std::uint32_t height) { return fullBox("ispe", be32(width) + be32(height)); }
std::string irot(int quarterTurns) { return box("irot", bytes({quarterTurns})); }
std::string imir(int mode) { return box("imir", bytes({mode})); }
const std::string avifBrands = box("ftyp", "avif"s + zeros(4) + "mif1miaf");
const std::string heicBrands = box("ftyp", "mif1"s + zeros(4) + "mif1heicmiaf");

// The property associations of one item (ipma version 0: 16-bit item
// numbers, 8-bit property numbers counted from 1).
std::string associations(unsigned item, std::initializer_list<int> properties)
{
    std::string entry = be16(item) + bytes({int(properties.size())});
    for (int index : properties)
        entry += char(index);
    return fullBox("ipma", be32(1) + entry);
}

std::string heif(const std::string& brands, const std::string& properties, const std::string& before = "",
                 const std::string& propertyAssociations = fullBox("ipma", zeros(4)))
{
    return brands + before
        + fullBox("meta", fullBox("hdlr", zeros(4) + "pict" + zeros(13)) + fullBox("pitm", be16(1))
            + box("iprp", box("ipco", properties) + propertyAssociations))
        + box("mdat", "pixels");
}

std::string avif(const std::string& properties, const std::string& before = "")
{
    return heif(avifBrands, properties, before);
}

// ---------------------------------------------------------------------------

struct headerCase {
    const char* name;
    pictureFormat format;
    std::string bytes;
    kind verdict;
    std::uint64_t width = 0, height = 0;
    std::string reason = {}; // a part of the reason, when it matters
};

headerVerdict check(pictureFormat format, const std::string& file, std::uint64_t maxPixels = defaultLimit)
{
    memorySource source(file);
    return checkPictureHeader(format, source, maxPixels);
}

void expectCases(const std::vector<headerCase>& cases, std::uint64_t maxPixels = defaultLimit)
{
    for (const headerCase& c : cases) {
        const headerVerdict got = check(c.format, c.bytes, maxPixels);
        EXPECT_EQ(int(got.verdict), int(c.verdict)) << c.name << ": " << got.reason;
        if (c.width != 0 || c.height != 0) {
            EXPECT_EQ(got.width, c.width) << c.name;
            EXPECT_EQ(got.height, c.height) << c.name;
        }
        if (!c.reason.empty()) {
            EXPECT_NE(got.reason.find(c.reason), std::string::npos) << c.name << ": " << got.reason;
        }
    }
}

} // namespace

TEST(pictureHeader, readsTheSizeOfEachFormat)
{
    const std::vector<headerCase> cases = {
        {"PNG", pictureFormat::png, png(640, 480), kind::fine, 640, 480},
        {"baseline JPEG", pictureFormat::jpeg, jpeg(800, 600), kind::fine, 800, 600},
        {"progressive JPEG", pictureFormat::jpeg, jpeg(33, 17, "\xFF\xD9", 0xC2), kind::fine, 33, 17},
        {"JPEG with bytes after its end marker", pictureFormat::jpeg, jpeg(8, 8, "\xFF\xD9trailing junk"), kind::fine,
            8, 8},
        {"GIF with extensions", pictureFormat::gif, gif(4, 3, gifExtensions + gifFrame(4, 3)), kind::fine, 4, 3},
        {"GIF87a", pictureFormat::gif, gif(5, 2, gifFrame(5, 2), "87a"), kind::fine, 5, 2},
        {"bottom-up BMP", pictureFormat::bmp, bmp(7, 5, 24, 0, 0, bmpRows(7, 5, 24)), kind::fine, 7, 5},
        {"top-down BMP", pictureFormat::bmp, bmp(7, -5, 24, 0, 0, bmpRows(7, 5, 24)), kind::fine, 7, 5},
        {"OS/2 BMP", pictureFormat::bmp, os2Bmp(3, 2), kind::fine, 3, 2},
        {"8-bit BMP with a short palette", pictureFormat::bmp, bmp(4, 1, 8, 0, 16, bytes({0, 5, 15, 9})), kind::fine, 4,
            1},
        {"RLE8 BMP", pictureFormat::bmp, bmp(4, 2, 8, 1, 0, bytes({4, 7, 0, 0, 2, 1, 2, 2, 0, 1})), kind::fine, 4, 2},
        {"RLE4 BMP", pictureFormat::bmp, bmp(5, 1, 4, 2, 0, bytes({0, 5, 0x12, 0x34, 0x50, 0, 0, 1})), kind::fine, 5,
            1},
        {"ICO", pictureFormat::ico, smallIcon(16), kind::fine, 16, 16},
        {"CUR", pictureFormat::cur, icon({{32, 0, iconBitmap(32, 32)}}, 2), kind::fine, 32, 32},
        {"ICO holding a PNG", pictureFormat::ico, icon({{0, 0, png(300, 200)}}), kind::fine, 300, 200},
        {"ANI", pictureFormat::ani, ani(aniHeader(1, 1) + aniIcons({smallIcon(16)})), kind::fine, 16, 16},
        {"binary PPM", pictureFormat::pnm, "P6\n3 2\n255\n" + zeros(18), kind::fine, 3, 2},
        {"PGM with comments", pictureFormat::pnm, "# made here\nP5\n# size\n4 5\n# depth\n255\n" + zeros(20),
            kind::fine, 4, 5},
        {"ASCII PGM", pictureFormat::pnm, "P2\r\n2 2\r\n15\r\n1 2 3 4\n", kind::fine, 2, 2},
        {"PBM (sized, left to the decoder)", pictureFormat::pnm, "P4\n16 2\n" + zeros(4), kind::fine, 16, 2},
        {"8-bit PCX", pictureFormat::pcx, pcx(0, 0, 9, 4, 8, 1, 10), kind::fine, 10, 5},
        {"24-bit PCX with offset edges", pictureFormat::pcx, pcx(100, 50, 119, 59, 8, 3, 20), kind::fine, 20, 10},
        {"TIFF, little-endian shorts", pictureFormat::tiff, tiff({{256, 3, 640}, {257, 3, 480}}), kind::fine, 640, 480},
        {"TIFF, big-endian longs", pictureFormat::tiff, tiff({{257, 4, 70}, {256, 4, 90}}, false), kind::fine, 90, 70},
        {"TIFF, first of duplicated tags", pictureFormat::tiff, tiff({{256, 3, 10}, {256, 3, 26000}, {257, 3, 10}}),
            kind::fine, 10, 10},
        {"BigTIFF", pictureFormat::tiff, bigTiff(1000, 30), kind::fine, 1000, 30},
        {"24-bit TGA", pictureFormat::tga, tga(0, 2, 24, 4, 3, zeros(36)), kind::fine, 4, 3},
        {"TGA with its origin taken off", pictureFormat::tga, tga(0, 2, 24, 10, 3, zeros(90), 0, 0, 0, 4), kind::fine,
            6, 3},
        {"run-length TGA", pictureFormat::tga, tga(0, 10, 32, 64, 64, ""), kind::fine, 64, 64},
        {"mapped TGA", pictureFormat::tga, tga(1, 1, 8, 2, 2, zeros(6 + 4), 0, 2, 24), kind::fine, 2, 2},
        {"ILBM", pictureFormat::iff, form("ILBM", bitmapHeader(16, 2, 1) + twoColours + iffChunk("BODY", zeros(4))),
            kind::fine, 16, 2},
        {"packed ILBM", pictureFormat::iff,
            form("ILBM", bitmapHeader(16, 2, 1, 1) + twoColours + iffChunk("BODY", bytes({3, 1, 2, 3, 4}))), kind::fine,
            16, 2},
        {"PBM (sized, left to the decoder)", pictureFormat::iff, form("PBM ", bitmapHeader(320, 200, 8)), kind::fine,
            320, 200},
        {"XPM", pictureFormat::xpm, xpm("4 2 1 1", {"a c #000000", "aaaa", "aaaa"}), kind::fine, 4, 2},
        {"XPM with comments", pictureFormat::xpm,
            "/* XPM */ /* \"9 9 9 9\" */\n"
                + xpm("2 1 2 2 /* hot spot? */", {"a  c None", "b  c #FFFFFF", "a b "}).substr(10),
            kind::fine, 2, 1},
        {"lossy WebP", pictureFormat::webp, webpLossy(320, 200), kind::fine, 320, 200},
        // The top two bits of each side are the upscaling hint, not size.
        {"lossy WebP with a scale hint", pictureFormat::webp, webpLossy(0xC000 | 30, 0x4000 | 20), kind::fine, 30, 20},
        {"lossless WebP", pictureFormat::webp, webpLossless(17, 9), kind::fine, 17, 9},
        {"animated WebP (its canvas)", pictureFormat::webp, webpCanvas(640, 480), kind::fine, 640, 480},
        {"AVIF", pictureFormat::avif, avif(fullBox("pixi", bytes({3, 8, 8, 8})) + ispe(64, 48)), kind::fine, 64, 48},
        {"AVIF with a thumbnail, after a 64-bit mdat", pictureFormat::avif,
            avif(ispe(160, 120) + ispe(1920, 1080), be32(1) + "mdat" + be32(0) + be32(22) + "pixels"),
            kind::fine, 1920, 1080},
        {"AVIF sequence without a still (left to libavif)", pictureFormat::avif, avifBrands + box("moov", zeros(8)),
            kind::unknownSize},
        {"HEIC", pictureFormat::heic, heif(heicBrands, ispe(4032, 3024)), kind::fine, 4032, 3024},
        {"SVG", pictureFormat::svg, "<svg width='120' height='80'/>", kind::fine, 120, 80},
    };
    expectCases(cases);
}

// The size told is the primary item's as shown: its properties in the order
// of its associations size it (ispe) and turn it (irot), as libheif reads
// them; a quarter turn swaps the sides of the size before it, a half turn, a
// mirror, or a turn tied to another item does not.
TEST(pictureHeader, heifSizesAreTheUprightPrimaryPictures)
{
    const std::string turnedItem = associations(1, {1, 2});
    const std::vector<headerCase> cases = {
        {"AVIF turned a quarter", pictureFormat::avif, heif(avifBrands, ispe(64, 48) + irot(1), "", turnedItem),
            kind::fine, 48, 64},
        {"HEIC turned three quarters and mirrored", pictureFormat::heic,
            heif(heicBrands, ispe(64, 48) + imir(1) + irot(3), "", associations(1, {1, 3, 2})), kind::fine, 48, 64},
        {"HEIC whose size follows its turn (as libheif writes it)", pictureFormat::heic,
            heif(heicBrands, irot(1) + ispe(48, 64), "", associations(1, {1, 2})), kind::fine, 48, 64},
        {"HEIC turned half", pictureFormat::heic, heif(heicBrands, ispe(64, 48) + irot(2), "", turnedItem),
            kind::fine, 64, 48},
        {"AVIF mirrored", pictureFormat::avif, heif(avifBrands, ispe(64, 48) + imir(0), "", turnedItem), kind::fine,
            64, 48},
        {"AVIF with the turn tied to another item", pictureFormat::avif,
            heif(avifBrands, ispe(64, 48) + irot(1), "", associations(2, {1, 2})), kind::fine, 64, 48},
        {"AVIF with 16-bit property numbers", pictureFormat::avif,
            heif(avifBrands, ispe(64, 48) + irot(1), "",
                 box("ipma", bytes({0, 0, 0, 1}) + be32(1) + be16(1) + bytes({2}) + be16(0x8001) + be16(2))),
            kind::fine, 48, 64},
        {"HEIC bomb, turned", pictureFormat::heic, heif(heicBrands, ispe(30000, 20000) + irot(1), "", turnedItem),
            kind::tooLarge, 20000, 30000},
        {"HEIC whose associations are cut short", pictureFormat::heic,
            heif(heicBrands, ispe(64, 48), "", fullBox("ipma", be32(1) + be16(1) + bytes({2, 1}))), kind::malformed,
            0, 0, "associations (ipma) are cut short"},
        {"HEIC with an empty rotation", pictureFormat::heic, heif(heicBrands, ispe(64, 48) + box("irot", ""), "",
            turnedItem), kind::malformed, 0, 0, "rotation property (irot) is cut short"},
    };
    expectCases(cases);
}

// An SVG is drawn at the size its root element gives: width and height in
// CSS pixels or absolute units, else the viewBox; larger ones are scaled
// down to the limit, sizes in font units are left to the handler, and sizes
// that cannot be drawn are refused.
TEST(pictureHeader, svgSizesAreTheDrawnPictures)
{
    const std::string prolog = "\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- <svg width='1' height='1'> -->\n"
                               "<!DOCTYPE svg [ <!ENTITY e '<svg>'> ]>\n";
    const std::vector<headerCase> cases = {
        {"pixels after a prolog", pictureFormat::svg, prolog + "<svg xmlns='http://www.w3.org/2000/svg' width=\"30\" "
                                                               "height='20px'><rect/></svg>",
            kind::fine, 30, 20},
        {"absolute units, fractions rounded up", pictureFormat::svg, "<svg width='1in' height=' 10.2mm '/>",
            kind::fine, 96, 39},
        {"a viewBox alone", pictureFormat::svg, "<svg viewBox='0,0 300.5 150'></svg>", kind::fine, 301, 150},
        {"percentages and a viewBox", pictureFormat::svg, "<svg width='100%' height='50%' viewBox='-5 -5 40 10'/>",
            kind::fine, 40, 10},
        {"a namespace prefix", pictureFormat::svg, "<svg:svg xmlns:svg='http://www.w3.org/2000/svg' width='5' "
                                                   "height='6'/>",
            kind::fine, 5, 6},
        {"larger than the limit, scaled down", pictureFormat::svg, "<svg width='40000' height='20000'/>", kind::fine,
            23170, 11585},
        {"font units, left to the handler", pictureFormat::svg, "<svg width='10em' height='5em'/>",
            kind::unknownSize},
        {"width alone and no viewBox", pictureFormat::svg, "<svg width='10'/>", kind::malformed, 0, 0,
            "gives no size"},
        {"0 wide", pictureFormat::svg, "<svg width='0' height='10'/>", kind::malformed, 0, 0, "cannot be drawn"},
        {"absurdly wide", pictureFormat::svg, "<svg width='1e12' height='10'/>", kind::malformed, 0, 0,
            "1e+12 x 10 pixels cannot be drawn"},
        {"too narrow to scale down", pictureFormat::svg, "<svg width='2000000000' height='0.001'/>",
            kind::malformed, 0, 0, "too narrow"},
        {"no svg root", pictureFormat::svg, "<html><svg width='5' height='5'/></html>", kind::malformed, 0, 0,
            "no svg element"},
    };
    expectCases(cases);
}

TEST(pictureHeader, sizeBombsAreTooLarge)
{
    const unsigned n = 26000;
    const std::vector<headerCase> cases = {
        {"PNG", pictureFormat::png, png(n, n), kind::tooLarge, n, n},
        {"truncated JPEG header", pictureFormat::jpeg, jpeg(n, n).substr(0, 60), kind::tooLarge, n, n},
        {"GIF", pictureFormat::gif, gif(n, n, gifImage(n, n, "")), kind::tooLarge, n, n},
        {"BMP", pictureFormat::bmp, bmp(int(n), int(n), 24, 0, 0, ""), kind::tooLarge, n, n},
        {"top-down BMP", pictureFormat::bmp, bmp(int(n), -int(n), 24, 0, 0, ""), kind::tooLarge, n, n},
        {"ICO whose directory says 16", pictureFormat::ico, icon({{16, 0, iconBitmapHeader(int(n), int(n))}}),
            kind::tooLarge, n, n},
        {"ANI", pictureFormat::ani,
            ani(aniHeader(1, 1) + aniIcons({icon({{16, 0, iconBitmapHeader(int(n), int(n))}})})), kind::tooLarge, n, n},
        {"PNM", pictureFormat::pnm, "P6\n26000 26000\n255\n", kind::tooLarge, n, n},
        // The decoder skips the rest of the magic number's line.
        {"PNM with a one-line header", pictureFormat::pnm, "P6 1 1 255\n26000 26000 255\n", kind::tooLarge, n, n},
        {"PCX", pictureFormat::pcx, pcx(0, 0, n - 1, n - 1, 8, 1, n), kind::tooLarge, n, n},
        {"TIFF", pictureFormat::tiff, tiff({{256, 4, n}, {257, 4, n}}), kind::tooLarge, n, n},
        {"BigTIFF", pictureFormat::tiff, bigTiff(n, n), kind::tooLarge, n, n},
        {"TGA", pictureFormat::tga, tga(0, 2, 24, n, n, ""), kind::tooLarge, n, n},
        {"ILBM", pictureFormat::iff, form("ILBM", bitmapHeader(n, n, 8) + iffChunk("BODY", zeros(4))), kind::tooLarge,
            n, n},
        {"XPM", pictureFormat::xpm, xpm("26000 26000 1 1", {"a c #000000"}), kind::tooLarge, n, n},
        {"a side beyond the toolkit's int", pictureFormat::tiff, tiff({{256, 4, 3000000000u}, {257, 4, 1}}),
            kind::tooLarge, 3000000000u, 1, "more than the toolkit's 2147483647"},
        {"a PNG side beyond the toolkit's int", pictureFormat::png, png(1, 0x80000000u), kind::tooLarge, 1,
            0x80000000u},
        {"WebP canvas", pictureFormat::webp, webpCanvas(n, n), kind::tooLarge, n, n},
        {"AVIF", pictureFormat::avif, avif(ispe(n, n)), kind::tooLarge, n, n},
        {"AVIF whose first property is small", pictureFormat::avif, avif(ispe(8, 8) + ispe(n, n)), kind::tooLarge, n,
            n},
        {"HEIC", pictureFormat::heic, heif(heicBrands, ispe(n, n)), kind::tooLarge, n, n},
    };
    expectCases(cases);
}

TEST(pictureHeader, theLimitCountsEveryFrameTheDecoderKeeps)
{
    const std::string threeFrames = gif(100, 100, gifFrame(100, 100) + gifFrame(100, 100) + gifFrame(50, 50));
    const headerVerdict all = check(pictureFormat::gif, threeFrames);
    EXPECT_EQ(int(all.verdict), int(kind::fine)) << all.reason;
    EXPECT_EQ(all.pixels, 22500u);
    EXPECT_EQ(all.frames, 3u);
    EXPECT_EQ(all.width, 100u);

    const headerVerdict over = check(pictureFormat::gif, threeFrames, 20000);
    EXPECT_EQ(int(over.verdict), int(kind::tooLarge));
    EXPECT_NE(over.reason.find("above the limit of 20000"), std::string::npos) << over.reason;

    // A GIF87a decoder keeps only the first picture.
    const headerVerdict still
        = check(pictureFormat::gif, gif(100, 100, gifFrame(100, 100) + gifFrame(100, 100), "87a"), 10000);
    EXPECT_EQ(int(still.verdict), int(kind::fine)) << still.reason;
    EXPECT_EQ(still.pixels, 10000u);

    // An icon file decodes one entry: the widest, then the most colourful.
    const headerVerdict chosen = check(pictureFormat::ico,
        icon({{16, 0, iconBitmap(16, 16)}, {48, 16, iconBitmap(48, 48)}, {48, 0, iconBitmap(40, 40)},
            {32, 0, iconBitmap(32, 32)}}));
    EXPECT_EQ(chosen.width, 40u);
    EXPECT_EQ(chosen.pixels, 1600u);
    EXPECT_EQ(chosen.frames, 1u);

    // An animated cursor keeps every icon.
    const headerVerdict frames = check(pictureFormat::ani,
        ani(aniHeader(3, 3) + aniIcons({smallIcon(16), smallIcon(32), smallIcon(16)})));
    EXPECT_EQ(int(frames.verdict), int(kind::fine)) << frames.reason;
    EXPECT_EQ(frames.pixels, 256u + 1024u + 256u);
    EXPECT_EQ(frames.width, 32u);

    const headerVerdict atLimit = check(pictureFormat::png, png(16384, 16384));
    EXPECT_EQ(int(atLimit.verdict), int(kind::fine));
    // However high the limit, the toolkit holds no more than this in one picture.
    const headerVerdict ceiling = check(pictureFormat::png, png(30000, 30000), UINT64_MAX);
    EXPECT_EQ(int(ceiling.verdict), int(kind::tooLarge));
    EXPECT_EQ(int(check(pictureFormat::other, png(1, 1)).verdict), int(kind::unknownSize));
}

TEST(pictureHeader, filesThatCrashTheDecoderAreMalformed)
{
    const std::string rle8Run = bytes({0, 254}) + zeros(254) + bytes({0, 1});
    const std::string okIcon = smallIcon(16);
    const std::vector<headerCase> cases = {
        {"PNM maximum 0", pictureFormat::pnm, "P6\n1 1\n0\n" + zeros(3), kind::malformed, 1, 1,
            "the maximum value is 0"},
        {"PNM maximum wrapping to 0", pictureFormat::pnm, "P5\n1 1\n65536\n" + zeros(1), kind::malformed, 1, 1,
            "above 65535"},
        {"PNM one-line header with maximum 0", pictureFormat::pnm, "P6 1 1 0\n" + zeros(3), kind::malformed, 0, 0,
            "not plain ASCII"},
        // No comment is taken between height and maximum unless it starts right after the height's separator.
        {"PNM comment read as the maximum", pictureFormat::pnm, "P6\n1 1  # depth\n255\n" + zeros(3), kind::malformed,
            0, 0, "no maximum value"},
        // After a lone CR the toolkit's comment check misses the comment: its first word is the maximum, 0.
        {"PNM comment after a lone CR read as the maximum", pictureFormat::pnm, "P5\n1\n8!u\r#p&P6\n8\r" + zeros(8),
            kind::malformed, 0, 0, "no maximum value"},
        // The same, with the character after the CR the file's last: the maximum is never read, 0.
        {"PNM maximum held back at the end of the file", pictureFormat::pnm, "P3\n63\r3\x1f\r3", kind::malformed, 0, 0,
            "no maximum value"},
        {"PNM comment after CR LF skipped", pictureFormat::pnm, "P5\n1\n8\r\n#c\n8\n" + zeros(8), kind::fine, 1, 8},
        {"PNM comments recursing too deep", pictureFormat::pnm, "P6\n" + repeated("#\n", 1001) + "1 1\n255\n" + zeros(3),
            kind::malformed, 0, 0, "comment lines"},
        {"GIF image block 0 wide", pictureFormat::gif, gif(4, 4, gifImage(0, 4, gifPixels(4))), kind::malformed, 0, 0,
            "an image block is 0 pixels wide"},
        {"GIF87a image block 0 high", pictureFormat::gif, gif(4, 4, gifImage(4, 0, gifPixels(4)), "87a"),
            kind::malformed, 0, 0, "0 pixels high"},
        {"GIF code size 12", pictureFormat::gif, gif(4, 4, gifImage(4, 4, gifPixels(16), 12)), kind::malformed, 0, 0,
            "code size is 12"},
        {"GIF code before it is defined", pictureFormat::gif, gif(4, 4, gifImage(4, 4, packCodes({4, 0, 7, 5}, 3))),
            kind::malformed, 0, 0, "not defined yet"},
        {"GIF frame larger than the screen", pictureFormat::gif, gif(4, 4, gifFrame(4, 4) + gifFrame(5, 4)),
            kind::malformed, 0, 0, "larger than the logical screen"},
        {"PCX bytes per line below the width", pictureFormat::pcx, pcx(0, 0, 9, 4, 8, 1, 9), kind::malformed, 10, 5,
            "the line length does not cover the width"},
        {"24-bit PCX with no line length", pictureFormat::pcx, pcx(0, 0, 9, 4, 8, 3, 0), kind::malformed, 10, 5},
        {"BMP RLE8 run past the picture", pictureFormat::bmp, bmp(4, 1, 8, 1, 0, rle8Run), kind::malformed, 4, 1,
            "writes outside the picture"},
        {"BMP RLE8 delta below the picture", pictureFormat::bmp, bmp(4, 1, 8, 1, 0, bytes({0, 2, 0, 200, 1, 5, 0, 1})),
            kind::malformed, 4, 1, "writes outside the picture"},
        {"BMP RLE4 run past the picture", pictureFormat::bmp,
            bmp(2, 1, 4, 2, 0, bytes({0, 9, 0x11, 0x11, 0x11, 0x11, 0x10, 0})), kind::malformed, 0, 0,
            "writes outside the picture"},
        {"BMP colour beyond its palette", pictureFormat::bmp, bmp(4, 1, 8, 0, 2, bytes({0, 1, 255, 0})),
            kind::malformed, 4, 1, "colour 255 of a 2-colour palette"},
        {"BMP 0 wide", pictureFormat::bmp, bmp(0, 4, 24, 0, 0, ""), kind::malformed, 0, 0, "0 pixels wide"},
        {"BMP width negative", pictureFormat::bmp, bmp(-3, 4, 24, 0, 0, ""), kind::malformed, 0, 0, "negative"},
        {"ICO entry with an RLE run past the picture", pictureFormat::ico,
            icon({{4, 0, iconBitmapHeader(4, 1, 8, 0).replace(16, 4, le32(1)) + zeros(1024) + rle8Run}}),
            kind::malformed, 0, 0, "writes outside the picture"},
        {"ANI with more steps than icons", pictureFormat::ani, ani(aniHeader(2, 2) + aniIcons({okIcon})),
            kind::malformed, 0, 0, "shows no icon"},
        {"ANI without icons", pictureFormat::ani, ani(aniHeader(1, 1)), kind::malformed, 0, 0, "no icons"},
        {"ANI sequence naming a missing icon", pictureFormat::ani,
            ani(aniHeader(1, 1) + aniSequence({5}) + aniIcons({okIcon})), kind::malformed, 0, 0, "icon 5 of 1"},
        {"ANI negative frame count", pictureFormat::ani, ani(aniHeader(-1, 1) + aniIcons({okIcon})), kind::malformed, 0,
            0, "-1 frames"},
        {"ANI with 200 million steps", pictureFormat::ani, ani(aniHeader(1, 200000000) + aniIcons({okIcon})),
            kind::malformed, 0, 0, "200000000 steps"},
        {"TGA colour map starting past its table", pictureFormat::tga, tga(1, 1, 8, 2, 2, zeros(765 + 4), 200, 255, 24),
            kind::malformed, 2, 2, "starts at entry 200"},
        {"TGA alpha pixels with a map without alpha", pictureFormat::tga, tga(1, 2, 16, 2, 2, zeros(6 + 8), 0, 2, 24),
            kind::malformed, 2, 2, "alpha"},
        {"TGA indexed without a colour map", pictureFormat::tga, tga(0, 1, 8, 2, 2, zeros(4), 0, 10), kind::malformed,
            2, 2, "no colour map"},
        {"ILBM 0 wide", pictureFormat::iff,
            form("ILBM", bitmapHeader(0, 2, 1) + twoColours + iffChunk("BODY", zeros(4))), kind::malformed, 0, 0,
            "0 pixels wide"},
        {"ILBM without planes", pictureFormat::iff,
            form("ILBM", bitmapHeader(16, 2, 0) + twoColours + iffChunk("BODY", zeros(4))), kind::malformed, 0, 0,
            "no bit planes"},
        {"ILBM transparent colour beyond the palette", pictureFormat::iff,
            form("ILBM", bitmapHeader(16, 2, 1, 0, 60000) + twoColours + iffChunk("BODY", zeros(4))), kind::malformed,
            16, 2, "transparent colour 60000"},
        {"24-bit ILBM without a colour map", pictureFormat::iff,
            form("ILBM", bitmapHeader(16, 1, 24) + iffChunk("BODY", zeros(48))), kind::malformed, 16, 1,
            "no colour map"},
        {"ILBM packed data running off the file", pictureFormat::iff,
            form("ILBM", bitmapHeader(16, 2, 1, 1) + twoColours + iffChunk("BODY", bytes({0x80, 0x80, 0x80, 0x80}))),
            kind::malformed, 16, 2, "runs past the end of the file"},
        {"ILBM with 32 planes", pictureFormat::iff,
            form("ILBM", bitmapHeader(16, 1, 32) + twoColours + iffChunk("BODY", zeros(64))), kind::malformed, 16, 1,
            "32 bit planes"},
        {"XPM with 64 characters a pixel", pictureFormat::xpm,
            xpm("1 1 1 64", {std::string(70, 'a'), std::string(64, 'a')}), kind::malformed, 0, 0, "64 characters"},
        {"XPM row length wrapping 32 bits", pictureFormat::xpm, xpm("68174085 1 1 63", {std::string(68, 'a'), "a"}),
            kind::malformed, 68174085, 1, "longer than the file"},
        {"XPM comment left open", pictureFormat::xpm, xpm("1 1 1 1", {"a c #000", "a"}, "}; /* end"), kind::malformed,
            0, 0, "comment is not closed"},
        {"XPM string left open", pictureFormat::xpm, xpm("1 1 1 1", {"a c #000", "a"}, "\"a"), kind::malformed, 0, 0,
            "string is not closed"},
        {"XPM ending on a string's quote", pictureFormat::xpm, xpm("1 1 1 1", {"a c #000"}, "\"a\""), kind::malformed,
            0, 0, "ends right after a string"},
    };
    expectCases(cases);
}

TEST(pictureHeader, truncatedAndBrokenHeadersAreMalformed)
{
    const std::string bmpFile = bmp(7, 5, 24, 0, 0, bmpRows(7, 5, 24));
    const std::vector<headerCase> cases = {
        {"empty PNG", pictureFormat::png, "", kind::malformed},
        {"PNG cut in IHDR", pictureFormat::png, png(10, 10).substr(0, 20), kind::malformed},
        {"PNG 0 wide", pictureFormat::png, png(0, 10), kind::malformed, 0, 0, "0 pixels wide"},
        {"JPEG without an end marker", pictureFormat::jpeg, jpeg(64, 64, ""), kind::malformed, 64, 64,
            "the file ends before the end-of-image marker"},
        {"JPEG cut in the frame header", pictureFormat::jpeg, jpeg(64, 64).substr(0, 36), kind::malformed},
        {"JPEG ending before its scan", pictureFormat::jpeg, jpeg(64, 64).substr(0, 41), kind::malformed, 64, 64,
            "before the first scan"},
        {"JPEG 0 high (a DNL height)", pictureFormat::jpeg, jpeg(64, 0), kind::malformed, 0, 0, "0 pixels high"},
        {"GIF cut in its header", pictureFormat::gif, gif(4, 3, "").substr(0, 9), kind::malformed},
        {"GIF cut in a frame", pictureFormat::gif, gif(40, 30, gifFrame(40, 30)).substr(0, 200), kind::malformed, 40,
            30, "the file ends inside an image block"},
        {"GIF without a trailer", pictureFormat::gif, gif(4, 3, gifFrame(4, 3), "89a", ""), kind::malformed, 4, 3,
            "before the GIF trailer"},
        {"GIF frame ending early", pictureFormat::gif, gif(4, 4, gifImage(4, 4, gifPixels(3))), kind::malformed, 4, 4,
            "before its last pixel"},
        {"BMP cut in its header", pictureFormat::bmp, bmpFile.substr(0, 30), kind::malformed},
        {"ICO cut in its directory", pictureFormat::ico, smallIcon(16).substr(0, 15), kind::malformed},
        {"ICO entry outside the file", pictureFormat::ico, smallIcon(16).substr(0, 22), kind::malformed},
        {"ANI not RIFF", pictureFormat::ani, "RIFX" + zeros(8), kind::malformed},
        {"PNM cut in its header", pictureFormat::pnm, "P6\n3", kind::malformed, 0, 0, "no height"},
        {"PNM raw data cut short", pictureFormat::pnm, "P6\n3 2\n255\n" + zeros(17), kind::malformed, 3, 2,
            "ends before"},
        {"PNM header with a NUL", pictureFormat::pnm, "P5\n1\0 1\n255\n\x01"s, kind::malformed},
        {"PCX cut in its header", pictureFormat::pcx, pcx(0, 0, 9, 4, 8, 1, 10).substr(0, 127), kind::malformed},
        {"PCX with edges swapped", pictureFormat::pcx, pcx(10, 0, 0, 4, 8, 1, 10), kind::malformed},
        {"TIFF cut in its directory", pictureFormat::tiff, tiff({{256, 3, 64}, {257, 3, 64}}).substr(0, 20),
            kind::malformed},
        {"TIFF without a height", pictureFormat::tiff, tiff({{256, 3, 64}}), kind::malformed, 0, 0, "no height"},
        {"TIFF width of two values", pictureFormat::tiff, tiff({{256, 3, 64}, {257, 3, 64}}).replace(14, 4, le32(2)),
            kind::malformed},
        {"TIFF with a bad byte order", pictureFormat::tiff, "IM" + zeros(20), kind::malformed},
        {"TGA cut in its header", pictureFormat::tga, tga(0, 2, 24, 4, 3, "").substr(0, 17), kind::malformed},
        {"TGA raw data cut short", pictureFormat::tga, tga(0, 2, 24, 4, 3, zeros(35)), kind::malformed, 4, 3,
            "ends before"},
        {"ILBM body cut short", pictureFormat::iff,
            form("ILBM", bitmapHeader(16, 2, 1) + twoColours + iffChunk("BODY", zeros(4))).substr(0, 64),
            kind::malformed},
        {"ILBM packed data too short", pictureFormat::iff,
            form("ILBM", bitmapHeader(16, 2, 1, 1) + twoColours + iffChunk("BODY", bytes({1, 1, 2}))), kind::malformed,
            16, 2, "shorter than the picture"},
        {"ILBM without a body", pictureFormat::iff, form("ILBM", bitmapHeader(16, 2, 1)), kind::malformed},
        {"XPM with three values", pictureFormat::xpm, xpm("4 2 1", {"a c #000000", "aaaa", "aaaa"}), kind::malformed, 0,
            0, "four numbers"},
        {"XPM with fewer rows than its height", pictureFormat::xpm, xpm("4 3 1 1", {"a c #000000", "aaaa", "aaaa"}),
            kind::malformed, 4, 3, "fewer strings"},
        {"WebP cut in its RIFF header", pictureFormat::webp, webpLossy(8, 8).substr(0, 16), kind::malformed},
        {"WebP cut in the VP8 header", pictureFormat::webp, webpLossy(8, 8).substr(0, 27), kind::malformed},
        {"RIFF that is not WebP", pictureFormat::webp, "RIFF"s + le32(12) + "AVI " + zeros(8), kind::malformed},
        {"WebP VP8 inter frame", pictureFormat::webp, webpLossy(8, 8, 0x11), kind::malformed, 0, 0, "not a key frame"},
        {"WebP VP8 start code wrong", pictureFormat::webp, webpLossy(8, 8).replace(23, 1, "\x9E"), kind::malformed, 0,
            0, "start code"},
        {"WebP VP8 0 wide", pictureFormat::webp, webpLossy(0, 8), kind::malformed, 0, 0, "0 pixels wide"},
        {"WebP VP8L version 1", pictureFormat::webp, webpLossless(8, 8, 1), kind::malformed, 0, 0, "version"},
        {"WebP VP8L signature wrong", pictureFormat::webp, webpLossless(8, 8).replace(20, 1, "\x2E"), kind::malformed,
            0, 0, "signature"},
        {"WebP starting with an alpha chunk", pictureFormat::webp, webp(riffChunk("ALPH", zeros(4))), kind::malformed,
            0, 0, "first chunk"},
        {"WebP VP8X cut short", pictureFormat::webp, webpCanvas(8, 8).substr(0, 25), kind::malformed},
        {"AVIF 0 wide", pictureFormat::avif, avif(ispe(0, 8)), kind::malformed, 0, 0, "0 pixels wide"},
        {"AVIF cut inside its meta box", pictureFormat::avif, avif(ispe(8, 8)).substr(0, 60), kind::malformed, 0, 0,
            "past the end"},
        {"AVIF box shorter than its header", pictureFormat::avif, avifBrands + be32(4) + "meta" + zeros(8),
            kind::malformed, 0, 0, "shorter than its header"},
        {"AVIF ispe cut short", pictureFormat::avif, avif(fullBox("ispe", be32(8))), kind::malformed, 0, 0,
            "cut short"},
        {"AVIF child box past its container", pictureFormat::avif,
            avifBrands + box("meta", zeros(4) + be32(4000) + "iprp") + box("mdat", zeros(8000)), kind::malformed, 0,
            0, "past the end"},
        {"AVIF without an image size", pictureFormat::avif, avif(fullBox("pixi", bytes({3, 8, 8, 8}))),
            kind::malformed, 0, 0, "no image size"},
    };
    expectCases(cases);
}

// Whatever the bytes, the check ends, stays in bounds (the sanitizer build
// watches that) and never calls fine what it could not bound.
TEST(pictureHeader, mutatedFilesNeverUpsetTheCheck)
{
    const std::vector<std::pair<pictureFormat, std::string>> seeds = {
        {pictureFormat::png, png(64, 48)},
        {pictureFormat::jpeg, jpeg(64, 48)},
        {pictureFormat::gif, gif(6, 5, gifExtensions + gifFrame(6, 5) + gifFrame(3, 3))},
        {pictureFormat::bmp, bmp(5, 1, 4, 2, 0, bytes({0, 5, 0x12, 0x34, 0x50, 0, 4, 0x21, 0, 2, 1, 0, 0, 1}))},
        {pictureFormat::bmp, bmp(4, 3, 8, 0, 3, bmpRows(4, 3, 8))},
        {pictureFormat::ico, icon({{8, 0, iconBitmap(8, 8)}, {0, 0, png(4, 4)}})},
        {pictureFormat::ani, ani(aniHeader(2, 2) + aniSequence({1, 0}) + aniIcons({smallIcon(8), smallIcon(4)}))},
        {pictureFormat::pnm, "P6\n# c\n3 2\n255\n" + zeros(18)},
        {pictureFormat::pcx, pcx(0, 0, 9, 4, 8, 3, 10)},
        {pictureFormat::tiff, tiff({{256, 3, 64}, {257, 4, 64}})},
        {pictureFormat::tiff, bigTiff(64, 64)},
        {pictureFormat::tga, tga(1, 1, 8, 2, 2, zeros(6 + 4), 0, 2, 24)},
        {pictureFormat::iff,
            form("ILBM", bitmapHeader(16, 2, 1, 1) + twoColours + iffChunk("BODY", bytes({3, 1, 2, 3, 4})))},
        {pictureFormat::xpm, xpm("2 1 2 2", {"a  c None", "b  c #FFFFFF", "a b "})},
        {pictureFormat::webp, webpLossy(30, 20)},
        {pictureFormat::webp, webpCanvas(64, 48)},
        {pictureFormat::avif, avif(ispe(160, 120) + fullBox("pixi", bytes({3, 8, 8, 8})) + ispe(64, 48))},
        {pictureFormat::heic, heif(heicBrands, ispe(64, 48) + imir(1) + irot(3), "", associations(1, {1, 3, 2}))},
        {pictureFormat::svg, "<?xml version='1.0'?><!DOCTYPE svg><svg width='3mm' height='2' viewBox='0 0 1 1'/>"},
    };
    std::mt19937 random(20240611);
    for (const auto& [format, seed] : seeds) {
        for (int round = 0; round < 3000; ++round) {
            std::string file = seed;
            const int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits && !file.empty(); ++e) {
                const std::size_t at = random() % file.size();
                switch (random() % 5) {
                case 0: file[at] = char(random()); break;
                case 1: file[at] = "\x00\xFF\x80\x7F\x2C\x3B"[random() % 6]; break;
                case 2: file.resize(at); break;
                case 3: file.insert(at, file.substr(random() % file.size(), random() % 16)); break;
                case 4: file.erase(at, random() % 8); break;
                }
            }
            const std::uint64_t limit = 1 + random() % defaultLimit;
            const headerVerdict got = check(format, file, limit);
            if (got.verdict == kind::fine) {
                ASSERT_LE(got.pixels, limit);
                ASSERT_LE(got.width, std::uint64_t(INT_MAX));
                ASSERT_LE(got.height, std::uint64_t(INT_MAX));
            } else if (got.verdict != kind::unknownSize) {
                ASSERT_FALSE(got.reason.empty());
            }
        }
    }
}
