// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF. libtiff opens the first directory (the toolkit asks for image 0 when
// given -1); its width and length tags give the size. The first of duplicated
// tags counts, and a single value of any integer type is accepted.

#include "formats/formatChecks.h"

namespace headerChecks {

namespace {

// Reads a TIFF or BigTIFF header and directory entries in the byte order the file declares, and
// pulls a width or length tag's value out of an entry.
class tiffReader {
public:
    tiffReader(byteSource& file, bool littleEndian, bool bigTiff) : source(file), little(littleEndian), big(bigTiff) {}

    std::uint16_t u16(const byte* p) const { return little ? le16(p) : be16(p); }
    std::uint32_t u32(const byte* p) const { return little ? le32(p) : be32(p); }
    std::uint64_t u64(const byte* p) const { return little ? le64(p) : be64(p); }

    // The directory's entry count takes 2 bytes in classic TIFF and 8 in BigTIFF, and each entry
    // is 12 or 20 bytes long.
    std::size_t countSize() const { return big ? 8 : 2; }
    std::size_t entrySize() const { return big ? 20 : 12; }

    // A width or length entry's value, or why libtiff would refuse it.
    std::string dimension(const byte* entry, std::uint64_t& value) const
    {
        const unsigned type = u16(entry + 2);
        const std::uint64_t count = big ? u64(entry + 4) : u32(entry + 4);
        // An entry is laid out as tag, type, count, then the value field, which starts after a
        // 4-byte count in classic TIFF and an 8-byte count in BigTIFF.
        const byte* field = entry + (big ? 12 : 8);
        if (count != 1)
            return " has " + number(count) + " values";
        const std::size_t size = typeSize(type);
        if (size == 0)
            return " is not an integer";
        byte stored[8];
        // A value too wide for the inline field is stored elsewhere, and the field holds its
        // offset. Since no type here exceeds 8 bytes, this only happens in classic files, whose
        // offsets are 32 bits; an example is an 8-byte type 16 value.
        if (size > (big ? 8u : 4u)) {
            if (!readExact(source, u32(field), stored, size))
                return " lies outside the file";
            field = stored;
        }
        return decode(type, field, value);
    }

private:
    // Gives the byte size of each integer type accepted here. Any other type gets 0, which
    // dimension reports as not an integer.
    static std::size_t typeSize(unsigned type)
    {
        switch (type) {
        case 1:
        case 6:
            return 1;
        case 3:
        case 8:
            return 2;
        case 4:
        case 9:
        case 13:
            return 4;
        case 16:
        case 17:
        case 18:
            return 8;
        }
        return 0;
    }

    // Unsigned 1-, 2- and 4-byte types return at once because they cannot pass 32 bits. The 8-byte
    // types and all signed types fall through to the range checks, so a type 8 field of 0xFFFF
    // reads as -1 and is refused as negative.
    std::string decode(unsigned type, const byte* field, std::uint64_t& value) const
    {
        std::int64_t signedValue = 0;
        switch (type) {
        case 1:
            value = field[0];
            return {};
        case 3:
            value = u16(field);
            return {};
        case 4:
        case 13:
            value = u32(field);
            return {};
        case 16:
        case 18:
            value = u64(field);
            break;
        // NOLINTBEGIN(bugprone-signed-char-misuse,cert-str34-c): an SBYTE is signed
        case 6:
            signedValue = std::int8_t(field[0]);
            break;
        // NOLINTEND(bugprone-signed-char-misuse,cert-str34-c)
        case 8:
            signedValue = std::int16_t(u16(field));
            break;
        case 9:
            signedValue = std::int32_t(u32(field));
            break;
        case 17:
            signedValue = std::int64_t(u64(field));
            break;
        }
        if (type == 6 || type == 8 || type == 9 || type == 17) {
            if (signedValue < 0)
                return " is negative";
            value = std::uint64_t(signedValue);
        }
        // For example, a type 16 value of 2^32 is refused here.
        if (value > UINT32_MAX)
            return " is beyond 32 bits";
        return {};
    }

    byteSource& source;
    bool little, big;
};

} // namespace

headerVerdict checkTiff(byteSource& source, std::uint64_t maxPixels)
{
    byte head[16];
    // Only 8 bytes are read at first, because a classic header is no longer than that.
    if (!readExact(source, 0, head, 8))
        return malformed("the file ends inside the TIFF header");
    const bool little = head[0] == 'I' && head[1] == 'I';
    if (!little && !(head[0] == 'M' && head[1] == 'M'))
        return malformed("the byte order is neither II nor MM");
    const unsigned version = little ? le16(head + 2) : be16(head + 2);
    if (version != 42 && version != 43)
        return malformed("the version is neither 42 nor 43");
    const bool big = version == 43;
    const tiffReader tiff(source, little, big);
    std::uint64_t directory = tiff.u32(head + 4);
    if (big) {
        if (!readExact(source, 0, head, 16))
            return malformed("the file ends inside the TIFF header");
        // A BigTIFF header follows the version with an offset size that must be 8 and a reserved
        // 0, then puts the 64-bit directory offset at byte 8.
        if (tiff.u16(head + 4) != 8 || tiff.u16(head + 6) != 0)
            return malformed("the BigTIFF offsets are not 8 bytes");
        directory = tiff.u64(head + 8);
    }
    if (directory == 0)
        return malformed("the file has no image directory");
    const char* const cut = "the file ends inside the first image directory";
    byte field[8];
    if (!readExact(source, directory, field, tiff.countSize()))
        return malformed(cut);
    const std::uint64_t entries = big ? tiff.u64(field) : tiff.u16(field);
    // In BigTIFF the count is 64 bits wide, so this bounds the loop.
    if (entries > 65535)
        return malformed("the first image directory has " + number(entries) + " entries");
    cursor in(source, directory + tiff.countSize());
    std::uint64_t size[2] = {0, 0};
    bool found[2] = {false, false};
    const char* const names[2] = {"the width", "the height"};
    for (std::uint64_t i = 0; i < entries; ++i) {
        byte entry[20];
        if (!in.read(entry, tiff.entrySize()))
            return malformed(cut);
        const unsigned tag = tiff.u16(entry);
        // Tags 256 and 257 map to slots 0 and 1. Once a slot is found, later duplicates are
        // skipped, so the first one counts.
        if ((tag != 256 && tag != 257) || found[tag - 256])
            continue;
        found[tag - 256] = true;
        const std::string problem = tiff.dimension(entry, size[tag - 256]);
        if (!problem.empty())
            return malformed(names[tag - 256] + problem);
    }
    // When both tags are missing, the message names the width.
    if (!found[0] || !found[1])
        return malformed(std::string("the first image has no ") + (found[0] ? "height" : "width"));
    return singlePicture(size[0], size[1], maxPixels);
}

} // namespace headerChecks
