// SPDX-License-Identifier: GPL-3.0-or-later
// ICO and CUR. For index -1 wxICOHandler decodes one entry: the widest, then
// the one with most colours, by the directory's one-byte fields (a later
// entry wins a tie). The size that counts is in that entry's own bitmap
// header or PNG.

#include "formats/formatChecks.h"

namespace headerChecks {

namespace {

pictureStep checkPngIcon(byteSource& source, std::uint64_t at, frameTally& tally)
{
    std::uint32_t width = 0, height = 0;
    const std::string problem = readPngSize(source, at, width, height);
    if (!problem.empty())
        return stepMalformed(problem);
    if (!tally.admit(width, height))
        return stepTooLarge();
    std::uint64_t end = 0;
    if (!pngEnd(source, at, end))
        return stepFails();
    return stepDecodes(end);
}

} // namespace

// `base` is where the icon directory starts: 0 in an icon file, the chunk's
// data in an ANI file. Entry offsets count from there.
pictureStep checkIconAt(byteSource& source, std::uint64_t base, frameTally& tally)
{
    const char* const cut = "the file ends inside the icon directory";
    byte directory[6];
    if (!readExact(source, base, directory, sizeof directory))
        return stepMalformed(cut);
    const unsigned count = le16(directory + 4);
    if (count == 0)
        return stepMalformed("the icon directory is empty");
    cursor in(source, base + sizeof directory);
    unsigned widest = 0, mostColours = 0;
    std::uint32_t chosenOffset = 0;
    for (unsigned i = 0; i < count; ++i) {
        byte entry[16];
        if (!in.read(entry, sizeof entry))
            return stepMalformed(cut);
        const unsigned width = entry[0] ? entry[0] : 256, colours = entry[2] ? entry[2] : 255;
        if (width >= widest && colours >= mostColours) {
            widest = width;
            mostColours = colours;
            chosenOffset = le32(entry + 12);
        }
    }
    const std::uint64_t at = base + chosenOffset;
    byte signature[8];
    if (!readExact(source, at, signature, sizeof signature))
        return stepMalformed("the icon's picture lies outside the file");
    if (std::memcmp(signature, pngSignature, sizeof signature) == 0)
        return checkPngIcon(source, at, tally);
    return checkDib(source, at, true, tally);
}

headerVerdict checkIcon(byteSource& source, std::uint64_t maxPixels)
{
    frameTally tally(maxPixels);
    return verdictAfter(checkIconAt(source, 0, tally), tally);
}

} // namespace headerChecks
