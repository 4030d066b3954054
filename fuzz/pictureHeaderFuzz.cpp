// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the picture header check. The first byte picks the
// format, the second the pixel limit, the rest is the file. Besides the
// sanitizers' findings it stops on a verdict that breaks the check's promises.
// Build and run: see README in this folder.
#include "formats/pictureHeader.h"
#include "headerFuzzFormats.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// From a few pixels up to past the toolkit's ceiling, so that every rule gets to decide.
std::uint64_t limitFor(std::uint8_t choice)
{
    return choice == 0xFF ? UINT64_MAX : std::uint64_t(1) << (choice % 40);
}

bool keepsItsPromises(const headerVerdict& v, std::uint64_t limit)
{
    switch (v.verdict) {
    case headerVerdict::kind::fine:
        return v.pixels <= limit && v.width <= INT_MAX && v.height <= INT_MAX &&
               v.width * v.height <= toolkitPixelCeiling && v.frames <= maxAnimationFrames;
    case headerVerdict::kind::tooLarge:
    case headerVerdict::kind::malformed:
        return !v.reason.empty();
    case headerVerdict::kind::tooManyScans:
        return !v.reason.empty() && v.scans > maxJpegScans;
    case headerVerdict::kind::tooManyTiles:
        return !v.reason.empty() && v.tiles > v.maxTiles && v.maxTiles >= avifTilesAlwaysAllowed;
    case headerVerdict::kind::unknownSize:
        return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const pictureFormat format = headerFuzzFormats[data[0] % (sizeof headerFuzzFormats / sizeof headerFuzzFormats[0])];
    const std::uint64_t limit = limitFor(data[1]);
    memorySource file(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
    if (!keepsItsPromises(checkPictureHeader(format, file, limit), limit))
        __builtin_trap();
    return 0;
}
