// SPDX-License-Identifier: GPL-3.0-or-later
// Telling formats apart by their first bytes where the toolkit cannot: AVIF
// from HEIC by the brands of the file type box, SVG by its root element.

#include "formats/heifBrands.h"
#include "formats/svgSize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// A file type box with these brands (major, minor version, compatible ...),
// followed by the start of another box.
std::string fileType(const std::string& major, const std::vector<std::string>& compatible)
{
    // The brands part is the major brand, then four zero bytes of minor version, then the
    // compatible brands of four characters each.
    std::string brands = major + std::string(4, '\0');
    for (const std::string& brand : compatible)
        brands += brand;
    // The box size counts its 8-byte header: fileType("mif1", {"miaf"}) is 8 + 12 = 20 bytes,
    // written big-endian as 0, 0, 0, 20.
    const std::size_t size = 8 + brands.size();
    // A 16-byte box follows the file type box, and its bytes must not count as brands; the s
    // suffix keeps the literal's NUL bytes, where appending a plain literal would stop at the
    // first one.
    return std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)} + "ftyp" + brands +
           "\0\0\0\x10"
           "metaheic"s;
}

// Hands the string's bytes to heifFamilyOf as unsigned bytes, together with their length.
pictureFormat familyOf(const std::string& bytes)
{
    return heifFamilyOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

} // namespace

// The major brand decides over the compatible ones, then the first compatible codec brand decides;
// bytes past the box's declared end never count.
TEST(heifBrands, theCodecBrandCountsWhereverItStands)
{
    const struct {
        const char* name;
        std::string bytes;
        pictureFormat expected;
    } cases[] = {
        {"AVIF major", fileType("avif", {"mif1", "miaf"}), pictureFormat::avif},
        {"AVIF sequence major", fileType("avis", {"msf1"}), pictureFormat::avif},
        {"AVIF first compatible", fileType("mif1", {"avif", "miaf", "MA1B"}), pictureFormat::avif},
        {"AVIF middle compatible", fileType("mif1", {"miaf", "avif", "MA1B"}), pictureFormat::avif},
        {"AVIF last compatible", fileType("mif1", {"miaf", "MA1B", "avif"}), pictureFormat::avif},
        {"HEIC major", fileType("heic", {"mif1"}), pictureFormat::heic},
        {"HEIC first compatible", fileType("mif1", {"heic", "miaf", "MiHB"}), pictureFormat::heic},
        {"HEIC middle compatible", fileType("mif1", {"miaf", "heix", "MiHB"}), pictureFormat::heic},
        {"HEIC last compatible", fileType("msf1", {"miaf", "MiHB", "hevc"}), pictureFormat::heic},
        {"HEIC heim", fileType("heim", {}), pictureFormat::heic},
        {"HEIC heis", fileType("heis", {}), pictureFormat::heic},
        {"HEIC hevx", fileType("hevx", {}), pictureFormat::heic},
        {"the major brand decides over the compatible ones", fileType("heic", {"avif"}), pictureFormat::heic},
        {"the first codec among compatible ones decides", fileType("mif1", {"avif", "heic"}), pictureFormat::avif},
        {"mif1 alone names no codec", fileType("mif1", {"miaf"}), pictureFormat::other},
        {"a brand past the box's end does not count", fileType("mif1", {"miaf"}).substr(0, 24) + "avif",
         pictureFormat::other},
        {"MP4 video", fileType("isom", {"iso2", "mp41"}), pictureFormat::other},
        {"no file type box first", "\0\0\0\x10moovavifavif"s, pictureFormat::other},
        {"a file type box shorter than its brand",
         "\0\0\0\x0C"
         "ftypavif\0\0\0\0"s,
         pictureFormat::other},
        {"cut before the brands", fileType("avif", {}).substr(0, 12), pictureFormat::other},
    };
    // The values are compared as ints so that a failure prints both of them.
    for (const auto& c : cases)
        EXPECT_EQ(int(familyOf(c.bytes)), int(c.expected)) << c.name;
}

// svgRootAt must find the root element behind a byte-order mark, a declaration, comments and a
// doctype whose internal subset holds markup; only found versus npos is checked.
TEST(svgRoot, foundBehindTheProlog)
{
    const struct {
        const char* name;
        std::string bytes;
        bool svg;
    } cases[] = {
        {"bare", "<svg/>", true},
        {"declaration, comment, doctype with entities",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- <html> -->\n"
         "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\" [\n<!ENTITY a \"<b>\">\n]>\n<svg\nwidth='1'>",
         true},
        {"prefixed", "<s:svg xmlns:s='http://www.w3.org/2000/svg'>", true},
        {"HTML holding an SVG", "<!DOCTYPE html><html><svg></svg></html>", false},
        {"a longer name", "<svgx/>", false},
        {"text first", "hello <svg/>", false},
        {"a comment never closed", "<!-- <svg/>", false},
        {"empty", "", false},
    };
    // A root inside another element or after text, or a name that only begins with svg, counts as
    // not found.
    for (const auto& c : cases)
        EXPECT_EQ(svgRootAt(c.bytes) != std::string::npos, c.svg) << c.name;
}
