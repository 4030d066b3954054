// SPDX-License-Identifier: GPL-3.0-or-later
// The header checks read each format's size, and refuse a size too large
// for the memory limit, however the picture hides it.

#include "formats/pictureHeader.h"

#include "pictureSamples.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// Checks that the picture header reader reports each format's width and height and judges the size
// against a pixel limit. Most tests build a table of headerCase rows from the builders in
// pictureSamples.h and pass it to expectCases. Each row names the format to check, the file's
// bytes, the expected kind, the width and height, and for some cases a phrase expected in the
// reason. The last test calls check directly, with an optional limit as its third argument, and
// reads the verdict, reason, pixels, frames, width and height it returns.
TEST(pictureHeader, readsTheSizeOfEachFormat)
{
    // Edges and tags decide several sizes here. A PCX's bounds are inclusive, so 0..9 by 0..4 is
    // 10 x 5 and 100..119 by 50..59 is 20 x 10. The TGA expected 6 wide is its 10 less the origin
    // argument of 4. A top-down BMP's height of -5 reads as 5. TIFF tags may come in any order,
    // 256 giving the width and 257 the height, and of two width tags the first, 10, is taken over
    // 26000.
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
         "/* XPM */ /* \"9 9 9 9\" */\n" +
             xpm("2 1 2 2 /* hot spot? */", {"a  c None", "b  c #FFFFFF", "a b "}).substr(10),
         kind::fine, 2, 1},
        {"lossy WebP", pictureFormat::webp, webpLossy(320, 200), kind::fine, 320, 200},
        // The top two bits of each side are the upscaling hint, not size.
        {"lossy WebP with a scale hint", pictureFormat::webp, webpLossy(0xC000 | 30, 0x4000 | 20), kind::fine, 30, 20},
        {"lossless WebP", pictureFormat::webp, webpLossless(17, 9), kind::fine, 17, 9},
        {"animated WebP (its canvas)", pictureFormat::webp, webpCanvas(640, 480), kind::fine, 640, 480},
        {"AVIF", pictureFormat::avif, avif(fullBox("pixi", bytes({3, 8, 8, 8})) + ispe(64, 48)), kind::fine, 64, 48},
        {"AVIF with a thumbnail, after a 64-bit mdat", pictureFormat::avif,
         avif(ispe(160, 120) + ispe(1920, 1080), be32(1) + "mdat" + be32(0) + be32(22) + "pixels"), kind::fine, 1920,
         1080},
        {"AVIF sequence without a still (left to libavif)", pictureFormat::avif, avifBrands + box("moov", zeros(8)),
         kind::unknownSize},
        {"HEIC", pictureFormat::heic, heif(heicBrands, ispe(4032, 3024)), kind::fine, 4032, 3024},
        {"SVG", pictureFormat::svg, "<svg width='120' height='80'/>", kind::fine, 120, 80},
    };
    // The thumbnail AVIF expects its second ispe, 1920 x 1080, not the first. Its mdat's size
    // field is 1, so the real size follows in eight bytes: 4 + 4 + 8 + 6 bytes of "pixels" is 22.
    expectCases(cases);
}

// The size told is the primary item's as shown: its properties in the order
// of its associations size it (ispe) and turn it (irot), as libheif reads
// them; a quarter turn swaps the sides of the size before it, a half turn, a
// mirror, or a turn tied to another item does not.
TEST(pictureHeader, heifSizesAreTheUprightPrimaryPictures)
{
    // Ties item 1 to properties 1 and 2, the ispe and then whatever is built after it; the case
    // using associations(2, {1, 2}) ties them to item 2 instead, and its size stays unturned.
    const std::string turnedItem = associations(1, {1, 2});
    // Worked sides: 64 x 48 with irot(1) reads 48 x 64, and with irot(2) stays 64 x 48. With imir
    // as property 2 and irot(3) as property 3, the order {1, 3, 2} gives 48 x 64. When irot is
    // property 1 and ispe(48, 64) comes after it, the size is told as written. In the 16-bit case
    // the ipma flags' low bit is set, and 0x8001 is property 1 with its top bit on. The turned
    // bomb is reported as 20000 x 30000.
    const std::vector<headerCase> cases = {
        {"AVIF turned a quarter", pictureFormat::avif, heif(avifBrands, ispe(64, 48) + irot(1), "", turnedItem),
         kind::fine, 48, 64},
        {"HEIC turned three quarters and mirrored", pictureFormat::heic,
         heif(heicBrands, ispe(64, 48) + imir(1) + irot(3), "", associations(1, {1, 3, 2})), kind::fine, 48, 64},
        {"HEIC whose size follows its turn (as libheif writes it)", pictureFormat::heic,
         heif(heicBrands, irot(1) + ispe(48, 64), "", associations(1, {1, 2})), kind::fine, 48, 64},
        {"HEIC turned half", pictureFormat::heic, heif(heicBrands, ispe(64, 48) + irot(2), "", turnedItem), kind::fine,
         64, 48},
        {"AVIF mirrored", pictureFormat::avif, heif(avifBrands, ispe(64, 48) + imir(0), "", turnedItem), kind::fine, 64,
         48},
        {"AVIF with the turn tied to another item", pictureFormat::avif,
         heif(avifBrands, ispe(64, 48) + irot(1), "", associations(2, {1, 2})), kind::fine, 64, 48},
        {"AVIF with 16-bit property numbers", pictureFormat::avif,
         heif(avifBrands, ispe(64, 48) + irot(1), "",
              box("ipma", bytes({0, 0, 0, 1}) + be32(1) + be16(1) + bytes({2}) + be16(0x8001) + be16(2))),
         kind::fine, 48, 64},
        {"HEIC bomb, turned", pictureFormat::heic, heif(heicBrands, ispe(30000, 20000) + irot(1), "", turnedItem),
         kind::tooLarge, 20000, 30000},
        {"HEIC whose associations are cut short", pictureFormat::heic,
         heif(heicBrands, ispe(64, 48), "", fullBox("ipma", be32(1) + be16(1) + bytes({2, 1}))), kind::malformed, 0, 0,
         "associations (ipma) are cut short"},
        {"HEIC with an empty rotation", pictureFormat::heic,
         heif(heicBrands, ispe(64, 48) + box("irot", ""), "", turnedItem), kind::malformed, 0, 0,
         "rotation property (irot) is cut short"},
    };
    expectCases(cases);
}

// An SVG is drawn at the size its root element gives: width and height in
// CSS pixels or absolute units, else the viewBox; larger ones are scaled
// down to the limit, sizes in font units are left to the handler, and sizes
// that cannot be drawn are refused.
TEST(pictureHeader, svgSizesAreTheDrawnPictures)
{
    // The byte-order mark, the XML declaration, a comment holding a 1 x 1 svg tag and an entity
    // whose text is "<svg>" all come before the root, and all must be passed over to reach the 30
    // x 20 one.
    const std::string prolog = "\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- <svg width='1' height='1'> -->\n"
                               "<!DOCTYPE svg [ <!ENTITY e '<svg>'> ]>\n";
    // Absolute units go at 96 pixels to the inch: 1in is 96, and 10.2mm is 10.2 x 96 / 25.4 =
    // 38.55, rounded up to 39. With percentage sides, the viewBox's 40 x 10 is the size and its -5
    // origin does not count. The scaled case keeps its 2 : 1 shape, since 23170 = 2 x 11585, and
    // its 268,424,450 pixels sit just under the 16384 x 16384 PNG that passes at the default
    // limit.
    const std::vector<headerCase> cases = {
        {"pixels after a prolog", pictureFormat::svg,
         prolog + "<svg xmlns='http://www.w3.org/2000/svg' width=\"30\" "
                  "height='20px'><rect/></svg>",
         kind::fine, 30, 20},
        {"absolute units, fractions rounded up", pictureFormat::svg, "<svg width='1in' height=' 10.2mm '/>", kind::fine,
         96, 39},
        {"a viewBox alone", pictureFormat::svg, "<svg viewBox='0,0 300.5 150'></svg>", kind::fine, 301, 150},
        {"percentages and a viewBox", pictureFormat::svg, "<svg width='100%' height='50%' viewBox='-5 -5 40 10'/>",
         kind::fine, 40, 10},
        {"a namespace prefix", pictureFormat::svg,
         "<svg:svg xmlns:svg='http://www.w3.org/2000/svg' width='5' "
         "height='6'/>",
         kind::fine, 5, 6},
        {"larger than the limit, scaled down", pictureFormat::svg, "<svg width='40000' height='20000'/>", kind::fine,
         23170, 11585},
        {"font units, left to the handler", pictureFormat::svg, "<svg width='10em' height='5em'/>", kind::unknownSize},
        {"width alone and no viewBox", pictureFormat::svg, "<svg width='10'/>", kind::malformed, 0, 0, "gives no size"},
        {"0 wide", pictureFormat::svg, "<svg width='0' height='10'/>", kind::malformed, 0, 0, "cannot be drawn"},
        {"absurdly wide", pictureFormat::svg, "<svg width='1e12' height='10'/>", kind::malformed, 0, 0,
         "1e+12 x 10 pixels cannot be drawn"},
        {"too narrow to scale down", pictureFormat::svg, "<svg width='2000000000' height='0.001'/>", kind::malformed, 0,
         0, "too narrow"},
        {"no svg root", pictureFormat::svg, "<html><svg width='5' height='5'/></html>", kind::malformed, 0, 0,
         "no svg element"},
    };
    expectCases(cases);
}

// Most bombs carry no picture data: several builders get an empty body and the JPEG is cut to its
// first 60 bytes. The verdict comes from the header alone, and the size read is still reported.
TEST(pictureHeader, sizeBombsAreTooLarge)
{
    // 26000 x 26000 is 676,000,000 pixels, about two and a half times the 16384-square PNG that
    // passes.
    const unsigned n = 26000;
    // The ICO's directory claims 16 but its bitmap header says 26000, and the bitmap's size is the
    // one judged. The sides 3000000000 and 2147483648 (0x80000000) each exceed 2147483647, the
    // largest int.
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

// The pixel count covers what the decoder keeps: every GIF frame plus its screen, every icon of an
// animated cursor, but one entry of an icon file.
TEST(pictureHeader, theLimitCountsEveryFrameTheDecoderKeeps)
{
    const std::string threeFrames = gif(100, 100, gifFrame(100, 100) + gifFrame(100, 100) + gifFrame(50, 50));
    const headerVerdict all = check(pictureFormat::gif, threeFrames);
    EXPECT_EQ(int(all.verdict), int(kind::fine)) << all.reason;
    // The frames, and the screen they are drawn on.
    EXPECT_EQ(all.pixels, 32500u);
    EXPECT_EQ(all.frames, 3u);
    EXPECT_EQ(all.width, 100u);

    // The third argument lowers the limit to 30000, below the 32500 counted above.
    const headerVerdict over = check(pictureFormat::gif, threeFrames, 30000);
    EXPECT_EQ(int(over.verdict), int(kind::tooLarge));
    EXPECT_NE(over.reason.find("3 frames and their canvas hold 32500 pixels, above the limit of 30000"),
              std::string::npos)
        << over.reason;

    // A GIF87a's images are frames as a GIF89a's are, and a screen larger
    // than its one image is the picture's size.
    const headerVerdict older =
        check(pictureFormat::gif, gif(100, 100, gifFrame(100, 100) + gifFrame(100, 100), "87a"));
    EXPECT_EQ(int(older.verdict), int(kind::fine)) << older.reason;
    EXPECT_EQ(older.frames, 2u);
    // Two 100 x 100 images plus the 100 x 100 screen make 30000.
    EXPECT_EQ(older.pixels, 30000u);
    // The size told is the 20 x 14 screen, not the 10 x 7 image on it.
    const headerVerdict screen = check(pictureFormat::gif, gif(20, 14, gifFrame(10, 7)));
    EXPECT_EQ(screen.width, 20u);
    EXPECT_EQ(screen.height, 14u);
    // The screen's 1,000,000 pixels alone are above 999999, so a 1 x 1 frame does not hide a large
    // screen.
    const headerVerdict largeScreen = check(pictureFormat::gif, gif(1000, 1000, gifFrame(1, 1)), 999999);
    EXPECT_EQ(int(largeScreen.verdict), int(kind::tooLarge)) << largeScreen.reason;

    // An icon file decodes one entry: the widest, then the most colourful.
    const headerVerdict chosen = check(pictureFormat::ico, icon({{16, 0, iconBitmap(16, 16)},
                                                                 {48, 16, iconBitmap(48, 48)},
                                                                 {48, 0, iconBitmap(40, 40)},
                                                                 {32, 0, iconBitmap(32, 32)}}));
    // Two entries say 48 wide. The one whose colour count is 0, which in an icon directory stands
    // for 256 or more colours, wins over 16. The size reported is that entry's bitmap, 40, not the
    // directory's 48, so 40 x 40 = 1600.
    EXPECT_EQ(chosen.width, 40u);
    EXPECT_EQ(chosen.pixels, 1600u);
    EXPECT_EQ(chosen.frames, 1u);

    // An animated cursor keeps every icon.
    const headerVerdict frames =
        check(pictureFormat::ani, ani(aniHeader(3, 3) + aniIcons({smallIcon(16), smallIcon(32), smallIcon(16)})));
    EXPECT_EQ(int(frames.verdict), int(kind::fine)) << frames.reason;
    // The three icons add up to 1536 pixels, and the width told is the largest, 32.
    EXPECT_EQ(frames.pixels, 256u + 1024u + 256u);
    EXPECT_EQ(frames.width, 32u);

    const headerVerdict atLimit = check(pictureFormat::png, png(16384, 16384));
    EXPECT_EQ(int(atLimit.verdict), int(kind::fine));
    // However high the limit, the toolkit holds no more than this in one picture.
    const headerVerdict ceiling = check(pictureFormat::png, png(30000, 30000), UINT64_MAX);
    // 30000 x 30000 is 900,000,000 pixels, refused even with UINT64_MAX as the limit.
    EXPECT_EQ(int(ceiling.verdict), int(kind::tooLarge));
    // PNG bytes checked as pictureFormat::other give no size, because the check follows the format
    // it is told, not the bytes.
    EXPECT_EQ(int(check(pictureFormat::other, png(1, 1)).verdict), int(kind::unknownSize));
}
