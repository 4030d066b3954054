// SPDX-License-Identifier: GPL-3.0-or-later
// Every picture format the programs read, one row each: what the desktop
// entry, the metainfo, the dialog's paste, the grid decoder and the full
// decoder each need to know of it. A new format is a row here (and an
// enumerator); the test formats.formatTable holds the installed files to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

enum class pictureFormat {
    png,
    jpeg,
    gif,
    bmp,
    ico,
    cur,
    ani,
    pnm,
    pcx,
    tiff,
    tga,
    iff,
    xpm,
    webp,
    avif,
    heic,
    svg,
    other
};

struct pictureFormatFacts {
    pictureFormat format;
    // As the documents name it ("PNG"); empty for `other`, which is no format.
    std::string_view name;
    // What the desktop entry says the program opens; empty ones are unused.
    std::string_view mimeTypes[3];
    // The first bytes of every file the grid decoder streams; empty: the
    // format goes to the full decoder only.
    std::string_view magic;
    // Its frames are counted and one is chosen (--frame). ANI's steps are
    // not: the toolkit gives its first.
    bool animates;
    // Stores an orientation that orientationOf reads (Exif and its kin);
    // AVIF and HEIC carry theirs in boxes their handlers apply.
    bool carriesOrientation;
    // Where it comes in the dialog's order of clipboard types, from 1 (the
    // lossless formats first); 0: never looked for on the clipboard.
    int pasteRank;
    // The clipboard types it may come as, in the order they are asked for.
    std::string_view pastedTypes[2];
};

// In the order of the enumeration, so that a format's row is its value.
constexpr pictureFormatFacts pictureFormats[] = {
    {pictureFormat::png, "PNG", {"image/png"}, "\x89PNG", false, true, 1, {"image/png"}},
    {pictureFormat::jpeg, "JPEG", {"image/jpeg"}, "\xFF\xD8", false, true, 7, {"image/jpeg"}},
    {pictureFormat::gif, "GIF", {"image/gif"}, "", true, false, 8, {"image/gif"}},
    {pictureFormat::bmp, "BMP", {"image/bmp"}, "", false, false, 2, {"image/bmp", "image/x-bmp"}},
    {pictureFormat::ico, "ICO", {"image/vnd.microsoft.icon"}, "", false, false, 0, {}},
    {pictureFormat::cur, "CUR", {"image/x-win-bitmap"}, "", false, false, 0, {}},
    {pictureFormat::ani, "ANI", {"application/x-navi-animation"}, "", false, false, 0, {}},
    {pictureFormat::pnm,
     "PNM",
     {"image/x-portable-anymap", "image/x-portable-graymap", "image/x-portable-pixmap"},
     "",
     false,
     false,
     9,
     {"image/x-portable-anymap"}},
    {pictureFormat::pcx, "PCX", {"image/vnd.zbrush.pcx"}, "", false, false, 0, {}},
    {pictureFormat::tiff, "TIFF", {"image/tiff"}, "", false, true, 3, {"image/tiff"}},
    {pictureFormat::tga, "TGA", {"image/x-tga"}, "", false, false, 0, {}},
    {pictureFormat::iff, "IFF", {"image/x-ilbm"}, "", false, false, 0, {}},
    {pictureFormat::xpm, "XPM", {"image/x-xpixmap"}, "", false, false, 0, {}},
    {pictureFormat::webp, "WebP", {"image/webp"}, "", true, true, 4, {"image/webp"}},
    {pictureFormat::avif, "AVIF", {"image/avif"}, "", true, false, 5, {"image/avif"}},
    {pictureFormat::heic, "HEIC", {"image/heic", "image/heif"}, "", false, false, 6, {"image/heic", "image/heif"}},
    {pictureFormat::svg, "SVG", {"image/svg+xml"}, "", false, false, 10, {"image/svg+xml"}},
    {pictureFormat::other, "", {}, "", false, false, 0, {}},
};

constexpr std::size_t pictureFormatCount = sizeof pictureFormats / sizeof pictureFormats[0];

constexpr bool rowsFollowTheEnumeration()
{
    for (std::size_t i = 0; i < pictureFormatCount; ++i)
        if (pictureFormats[i].format != pictureFormat(i))
            return false;
    return pictureFormats[pictureFormatCount - 1].format == pictureFormat::other;
}
static_assert(rowsFollowTheEnumeration(), "one row per pictureFormat, in its order, `other` last");

constexpr const pictureFormatFacts& factsOf(pictureFormat format)
{
    return pictureFormats[std::size_t(format)];
}

// The longest magic of any row: what the grid decoder reads to tell them apart.
constexpr std::size_t longestMagic()
{
    std::size_t longest = 0;
    for (const pictureFormatFacts& row : pictureFormats)
        longest = row.magic.size() > longest ? row.magic.size() : longest;
    return longest;
}

// The clipboard types the dialog pastes, in the order it prefers them.
std::vector<std::string_view> pastedPictureTypes();
