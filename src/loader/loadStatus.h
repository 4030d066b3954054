// SPDX-License-Identifier: GPL-3.0-or-later
// How a load ended and what it brought: the decoder's verdict or the
// loader's own case, the decoded pixels, and the figures a failure is worded
// with.
#pragma once

#include "core/rule/conversionTypes.h"
#include "protocol/decoderProtocol.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

// What the decoder said of a picture, as it crossed the socket: `decoded`,
// or why not.
using decoderVerdict = decoderProtocol::status;

// What only the loader sees: the decoder that never answered.
enum class loaderCase : std::uint8_t {
    decoderStopped, // the decoder process died (`error`: signal) or broke the protocol
    outOfCpuTime,   // the decoder used more processor time than `timeLimit`
    timedOut,       // the decoder took longer than the wall-clock `timeLimit`
    noDecoder,      // the decoder process could not be started; `reason`
    cancelled,      // stopped through its loadCanceller
};

// How a load ended: the decoder's verdict (see decoderProtocol::status for
// which fields each fills in), or one of the loader's own cases. A decoder's
// `declined` never reaches a load's caller.
class loadStatus {
public:
    static constexpr decoderVerdict loaded = decoderVerdict::decoded;

    constexpr loadStatus(decoderVerdict said) : verdict(said) {}
    constexpr loadStatus(loaderCase seen) : ownCase(seen), fromLoader(true) {}

    // The decoder's verdict; none when the loader's own case ended the load.
    constexpr std::optional<decoderVerdict> decoderSaid() const
    {
        return fromLoader ? std::nullopt : std::optional<decoderVerdict>(verdict);
    }
    constexpr std::optional<loaderCase> loaderSaw() const
    {
        return fromLoader ? std::optional<loaderCase>(ownCase) : std::nullopt;
    }

    friend constexpr bool operator==(loadStatus a, loadStatus b)
    {
        return a.fromLoader == b.fromLoader && (a.fromLoader ? a.ownCase == b.ownCase : a.verdict == b.verdict);
    }
    friend constexpr bool operator!=(loadStatus a, loadStatus b) { return !(a == b); }

private:
    decoderVerdict verdict = decoderVerdict::decoded;
    loaderCase ownCase = loaderCase::decoderStopped;
    bool fromLoader = false;
};

struct freeBytes {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};
// Allocated with malloc, so that the toolkit's image can take the bytes over.
using pixelBytes = std::unique_ptr<unsigned char, freeBytes>;

// Decoded pixels: width x height RGB, and alpha when the picture has it.
struct decodedPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    pixelBytes rgb;
    pixelBytes alpha;
    bool hasMask = false;
    unsigned char mask[3] = {};
};

// A view of the pixels' RGB bytes; a null view when there are none.
inline pixelGrid pixelGridOf(const decodedPixels& pixels)
{
    return pixels.rgb ? pixelGrid{int(pixels.width), int(pixels.height), pixels.rgb.get()} : pixelGrid();
}

struct pixelLoad {
    loadStatus status = loaderCase::noDecoder;
    // When loaded: the whole picture, or with a grid asked for, the grid
    // (scaledToGrid), or no pixels at all when there was no grid to make or
    // no memory to make it (noMemoryForGrid).
    decodedPixels pixels;
    bool scaledToGrid = false; // width and height stay the whole picture's
    bool noMemoryForGrid = false;
    int error = 0;
    unsigned fileMode = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t limit = 0;
    std::uint32_t frames = 1; // of an animation
    int timeLimit = 0;        // seconds
    std::uint64_t parts = 0;  // the scans or tiles of tooManyScans and tooManyTiles
    std::string reason;       // UTF-8
};
