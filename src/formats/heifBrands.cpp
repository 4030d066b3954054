// SPDX-License-Identifier: GPL-3.0-or-later
// The brands of a HEIF file type box: four-character codes, the major brand
// at offset 8 and the compatible ones from offset 16 to the end of the box.

#include "formats/heifBrands.h"

#include "formats/byteReader.h"

namespace {

pictureFormat codecOfBrand(const unsigned char* brand)
{
    static const char* const avifBrands[] = {"avif", "avis"};
    static const char* const heicBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx"};
    for (const char* name : avifBrands)
        if (headerChecks::isChunk(brand, name))
            return pictureFormat::avif;
    for (const char* name : heicBrands)
        if (headerChecks::isChunk(brand, name))
            return pictureFormat::heic;
    return pictureFormat::other;
}

} // namespace

pictureFormat heifFamilyOf(const unsigned char* bytes, std::size_t length)
{
    if (length < 16 || !headerChecks::isChunk(bytes + 4, "ftyp"))
        return pictureFormat::other;
    const std::size_t boxSize = headerChecks::be32(bytes);
    if (boxSize < 16)
        return pictureFormat::other;
    const pictureFormat major = codecOfBrand(bytes + 8);
    if (major != pictureFormat::other)
        return major;
    const std::size_t end = std::min(boxSize, length);
    for (std::size_t at = 16; at + 4 <= end; at += 4) {
        const pictureFormat compatible = codecOfBrand(bytes + at);
        if (compatible != pictureFormat::other)
            return compatible;
    }
    return pictureFormat::other;
}
