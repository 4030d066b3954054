// SPDX-License-Identifier: GPL-3.0-or-later
// The header checks refuse what would crash or stall a decoder, and a file
// cut short or mutated anywhere never upsets them.

#include "formats/pictureHeader.h"

#include "pictureSamples.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

TEST(pictureHeader, filesThatCrashTheDecoderAreMalformed)
{
    // An RLE8 absolute run of 254 literal bytes is followed by the end-of-bitmap escape 0, 1; in a
    // picture 4 pixels wide and 1 high it writes far past the picture, and the ICO case reuses it
    // inside an icon entry.
    const std::string rle8Run = bytes({0, 254}) + zeros(254) + bytes({0, 1});
    // A 16-pixel icon, the one valid icon the ANI cases build on.
    const std::string okIcon = smallIcon(16);
    // Worked cases: PCX edges 0 to 9 and 0 to 4 make a 10 x 5 picture, so 9 bytes a line at 8 bits
    // miss a pixel; the BMP delta 0, 2, 0, 200 moves 200 rows down a 1-row picture before a
    // one-pixel run; the RLE4 absolute run of 9 pixels, 5 bytes padded to 6, overruns a 2-pixel
    // row.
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
        {"PNM comments recursing too deep", pictureFormat::pnm,
         "P6\n" + repeated("#\n", 1001) + "1 1\n255\n" + zeros(3), kind::malformed, 0, 0, "comment lines"},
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
         icon({{4, 0, iconBitmapHeader(4, 1, 8, 0).replace(16, 4, le32(1)) + zeros(1024) + rle8Run}}), kind::malformed,
         0, 0, "writes outside the picture"},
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
         form("ILBM", bitmapHeader(16, 2, 1, 0, 60000) + twoColours + iffChunk("BODY", zeros(4))), kind::malformed, 16,
         2, "transparent colour 60000"},
        {"24-bit ILBM without a colour map", pictureFormat::iff,
         form("ILBM", bitmapHeader(16, 1, 24) + iffChunk("BODY", zeros(48))), kind::malformed, 16, 1, "no colour map"},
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
    // An XPM row is its width times the characters per pixel: 68174085 x 63 = 4294967355, which
    // wraps to 59 in 32 bits. In the GIF case, with 3-bit codes, 4 and 5 are the clear and end
    // codes, so after clear and 0 the next code to be defined is 6, and 7 is used before it
    // exists.
    expectCases(cases);
}

// A progressive JPEG is decoded once a scan, so its scans are counted to the
// end of the file: the cap refuses a small file of thousands of scans before
// any decoding.
TEST(pictureHeader, progressiveJpegsOfTooManyScansAreRefused)
{
    // One more scan of some entropy-coded data, with a stuffed FF and a
    // restart marker in it.
    const std::string scan = jpegSegment(0xDA, bytes({1, 1, 0, 1, 1, 0})) + bytes({0x12, 0xFF, 0x00, 0xFF, 0xD0, 0x34});
    // scans(count) adds count - 1 scans after the one jpeg() writes, then the end-of-image marker
    // FF D9, so scans(10) makes a file of 10 scans.
    auto scans = [&](std::size_t count) {
        std::string more;
        for (std::size_t i = 1; i < count; ++i)
            more += scan;
        return more + "\xFF\xD9";
    };
    // A table between scans whose bytes would read as a scan's marker.
    const std::string tableLikeAScan = jpegSegment(0xC4, bytes({0x10, 0xFF, 0xDA, 0x00, 0x08}));
    // C2 and CA frames are progressive, with Huffman and arithmetic coding, and their scans are
    // counted; a C0 baseline frame's scans are not. Scans after the first FF D9 are ignored, so
    // scans(2) followed by more still counts as 2.
    const struct {
        const char* name;
        std::string afterFirstScan;
        int frameMarker;
        kind verdict;
        // The count the check must report, set only for refused cases.
        std::uint64_t scans;
    } cases[] = {
        {"10 scans, as libjpeg writes", scans(10), 0xC2, kind::fine, 0},
        {"at the limit", scans(maxJpegScans), 0xC2, kind::fine, 0},
        {"one over the limit", scans(maxJpegScans + 1), 0xC2, kind::tooManyScans, maxJpegScans + 1},
        {"6000 scans", scans(6000), 0xC2, kind::tooManyScans, 6000},
        {"arithmetic-coded progressive", scans(maxJpegScans + 1), 0xCA, kind::tooManyScans, maxJpegScans + 1},
        {"tables between scans are not scans", tableLikeAScan + tableLikeAScan + scans(maxJpegScans), 0xC2, kind::fine,
         0},
        {"a baseline frame is not counted", scans(maxJpegScans + 1), 0xC0, kind::fine, 0},
        {"scans after the end marker are not counted", scans(2) + scans(maxJpegScans + 1), 0xC2, kind::fine, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The size comes from the frame header, so it is 640 x 480 whatever the verdict.
        const headerVerdict got = check(pictureFormat::jpeg, jpeg(640, 480, c.afterFirstScan, c.frameMarker));
        // The reason is printed with a wrong verdict so that the log shows why.
        EXPECT_EQ(int(got.verdict), int(c.verdict)) << got.reason;
        EXPECT_EQ(got.width, 640u);
        EXPECT_EQ(got.height, 480u);
        if (c.verdict == kind::tooManyScans) {
            EXPECT_EQ(got.scans, c.scans);
            // The reason is checked word for word; for 6000 scans it reads "a progressive JPEG of
            // 6000 scans, more than the limit of" followed by maxJpegScans.
            EXPECT_EQ(got.reason, "a progressive JPEG of " + std::to_string(c.scans) +
                                      " scans, more than the limit of " + std::to_string(maxJpegScans));
        }
    }
}

// An AVIF grid of many small tiles: libavif gives each tile a decoder of its
// own, so the tiles are what the memory goes to.
TEST(pictureHeader, avifGridsOfMoreTilesThanTheMemoryHoldsAreRefused)
{
    // Item information of `count` av01 items (infe version 2, or 3 with its
    // wider item ID) and one grid item, for a grid of `side` x `side`.
    auto grid = [](std::uint32_t side, std::uint32_t count, int version) {
        // Items are numbered from 1: the grid is item 1, the primary item that pitm names, and the
        // tiles are items 2 to count + 1.
        std::string entries;
        auto entry = [&](std::uint32_t id, const char* type) {
            // A version 3 infe box carries a 32-bit item ID and a version 2 box a 16-bit one, so
            // the last case reaches the same tiles through the wider field.
            const std::string itemId = version == 3 ? be32(id) : be16(std::uint16_t(id));
            // Each infe holds the version and three flag bytes, the item ID, a protection index of
            // 0 and the four-character item type.
            return box("infe", bytes({std::uint8_t(version), 0, 0, 0}) + itemId + be16(0) + type);
        };
        entries += entry(1, "grid");
        for (std::uint32_t i = 0; i < count; ++i)
            entries += entry(i + 2, "av01");
        // The entry count is a 16-bit field, held at 65535; the counts used here stay below it,
        // since 16,384 tiles give 16,385 entries.
        const std::string information =
            box("iinf", zeros(4) + be16(std::uint16_t(std::min<std::uint32_t>(count + 1, 65535))) + entries);
        // The property container holds two ispe sizes, side x side and 64 x 64, and an association
        // box of eight zero bytes.
        return avifBrands +
               fullBox("meta",
                       fullBox("hdlr", zeros(4) + "pict" + zeros(13)) + fullBox("pitm", be16(1)) + information +
                           box("iprp", box("ipco", ispe(side, side) + ispe(64, 64)) + fullBox("ipma", zeros(8)))) +
               box("mdat", "pixels");
    };
    // A pixel limit of 268,435,456, which is a 16384 x 16384 picture.
    const std::uint64_t limit = std::uint64_t(16384) * 16384;
    // The fixed 1,024, and the 12 bytes of each of the 201,326,592 pixels an
    // 8192 x 8192 picture leaves of the limit, at half a MiB a tile.
    const std::uint64_t bigGridTiles = 1024 + 201326592u * 12 / (512 * 1024);
    // 268,435,456 - 67,108,864 = 201,326,592 pixels left; times 12 that is 2,415,919,104 bytes,
    // divided by 524,288 that is 4,608 tiles, and adding 1,024 gives 5,632.
    ASSERT_EQ(bigGridTiles, 5632u);
    const struct {
        const char* name;
        std::string file;
        kind verdict;
        std::uint64_t tiles;
    } cases[] = {
        {"a phone's grid of 48 tiles", grid(4096, 48, 2), kind::fine, 0},
        {"as many tiles as the fixed part holds, in a small picture", grid(512, avifTilesAlwaysAllowed, 2), kind::fine,
         0},
        {"8192 x 8192 at its most tiles", grid(8192, std::uint32_t(bigGridTiles), 2), kind::fine, 0},
        {"8192 x 8192 in a tile more", grid(8192, std::uint32_t(bigGridTiles) + 1, 2), kind::tooManyTiles,
         bigGridTiles + 1},
        {"8192 x 8192 in 16,384 tiles of 64 x 64", grid(8192, 16384, 2), kind::tooManyTiles, 16384},
        {"item IDs of 32 bits", grid(8192, 16384, 3), kind::tooManyTiles, 16384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every grid is checked under the same 16384 x 16384 limit.
        const headerVerdict got = check(pictureFormat::avif, c.file, limit);
        EXPECT_EQ(int(got.verdict), int(c.verdict)) << got.reason;
        if (c.verdict == kind::tooManyTiles) {
            EXPECT_EQ(got.tiles, c.tiles);
            // Each refused case is an 8192 x 8192 grid under the same limit, so each must report
            // the same maximum of 5,632.
            EXPECT_EQ(got.maxTiles, bigGridTiles);
            // The reason must name the count found, such as 5633 tiles for the grid one tile past
            // the most.
            EXPECT_NE(got.reason.find(std::to_string(c.tiles) + " tiles"), std::string::npos) << got.reason;
        }
    }
    // A picture as large as the limit has the fixed part alone; pixels beyond
    // the limit take nothing away from it.
    EXPECT_EQ(maxAvifTiles(limit, limit), 1024u);
    EXPECT_EQ(maxAvifTiles(1000, 2000), 1024u);
    // With a limit of 4,194,304 (2048 x 2048) and a picture of 1,048,576 (1024 x 1024), 3,145,728
    // pixels are left; times 12 and divided by 524,288 that gives 72 tiles above the fixed part.
    EXPECT_EQ(maxAvifTiles(std::uint64_t(2048) * 2048, std::uint64_t(1024) * 1024), 1024u + 72u);
    EXPECT_EQ(maxAvifTiles(UINT64_MAX, 0), 1024u + UINT64_MAX / (512 * 1024));
    // A smaller pixel limit leaves less memory for tiles.
    EXPECT_EQ(int(check(pictureFormat::avif, grid(2048, 2000, 2), std::uint64_t(2048) * 2048).verdict),
              int(kind::tooManyTiles));
}

TEST(pictureHeader, truncatedAndBrokenHeadersAreMalformed)
{
    // A valid 7 x 5 24-bit BMP; its first 30 bytes stop inside the header.
    const std::string bmpFile = bmp(7, 5, 24, 0, 0, bmpRows(7, 5, 24));
    // PNG offsets: 20 bytes keep the 8-byte signature and 12 bytes of IHDR; 33 bytes keep the
    // signature and all 25 bytes of IHDR, after which an IDAT claims 15,433 bytes with only 100
    // there; dropping the last 12 bytes removes exactly IEND, which has no data.
    const std::vector<headerCase> cases = {
        {"empty PNG", pictureFormat::png, "", kind::malformed},
        {"PNG cut in IHDR", pictureFormat::png, png(10, 10).substr(0, 20), kind::malformed},
        {"PNG cut before IEND", pictureFormat::png, png(10, 10).substr(0, png(10, 10).size() - 12), kind::malformed, 10,
         10, "before its last chunk"},
        {"PNG whose data chunk runs past the end", pictureFormat::png,
         png(10, 10).substr(0, 33) + be32(15433) + "IDAT" + zeros(100), kind::malformed, 10, 10,
         "before its last chunk"},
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
         form("ILBM", bitmapHeader(16, 2, 1) + twoColours + iffChunk("BODY", zeros(4))).substr(0, 64), kind::malformed},
        {"ILBM packed data too short", pictureFormat::iff,
         form("ILBM", bitmapHeader(16, 2, 1, 1) + twoColours + iffChunk("BODY", bytes({1, 1, 2}))), kind::malformed, 16,
         2, "shorter than the picture"},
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
         avifBrands + box("meta", zeros(4) + be32(4000) + "iprp") + box("mdat", zeros(8000)), kind::malformed, 0, 0,
         "past the end"},
        {"AVIF without an image size", pictureFormat::avif, avif(fullBox("pixi", bytes({3, 8, 8, 8}))), kind::malformed,
         0, 0, "no image size"},
    };
    // TIFF bytes 14 to 17 are the first directory entry's value count, after the 8-byte header,
    // the 2-byte entry count, the tag and the type. WebP byte 23 starts the VP8 start code and
    // byte 20 is the VP8L signature, each after the 12-byte RIFF header and the 8-byte chunk
    // header.
    expectCases(cases);
}

// Whatever the bytes, the check ends, stays in bounds (the sanitizer build
// watches that) and never calls fine what it could not bound.
TEST(pictureHeader, mutatedFilesNeverUpsetTheCheck)
{
    // Valid files of each format to mutate, among them an RLE4-compressed BMP, an ICO holding both
    // a bitmap and a PNG, a BigTIFF, and a HEIC with mirror and rotation properties.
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
    // A fixed seed makes every run mutate the same way, so a failure repeats.
    std::mt19937 random(20240611);
    for (const auto& [format, seed] : seeds) {
        for (int round = 0; round < 3000; ++round) {
            std::string file = seed;
            // One to four edits are made each round.
            const int edits = 1 + int(random() % 4);
            // Edits stop once the file is empty, because the next position would be taken modulo
            // 0.
            for (int e = 0; e < edits && !file.empty(); ++e) {
                const std::size_t at = random() % file.size();
                // The five edits are a random byte, a byte from a short list, a cut at the
                // position, a copy of up to 15 bytes from elsewhere inserted, and up to 7 bytes
                // erased.
                switch (random() % 5) {
                case 0:
                    file[at] = char(random());
                    break;
                case 1:
                    file[at] = "\x00\xFF\x80\x7F\x2C\x3B"[random() % 6];
                    break;
                case 2:
                    file.resize(at);
                    break;
                case 3:
                    // substr and erase clip counts that run past the end, so a copy or an erase
                    // near the end is just shorter.
                    file.insert(at, file.substr(random() % file.size(), random() % 16));
                    break;
                case 4:
                    file.erase(at, random() % 8);
                    break;
                }
            }
            // Limits run from 1 to defaultLimit, so even a 1-pixel limit is tried and must keep
            // larger pictures from being called fine.
            const std::uint64_t limit = 1 + random() % defaultLimit;
            const headerVerdict got = check(format, file, limit);
            // A fine verdict must stay within the limit and have sides that fit an int; any
            // verdict other than fine and unknownSize must give a reason.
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
