// SPDX-License-Identifier: GPL-3.0-or-later
// What the picture loader and its decoder process say to each other over
// their socket. Both ends are built from the same sources, so the layout is
// plain structs; the pixels travel in a sealed memfd passed along with the
// reply. decoderFraming.h puts them on the socket.
#pragma once

#include "core/size/gridScale.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace decoderProtocol {

// The descriptor a decoder process finds its socket on.
constexpr int channelDescriptor = 3;

// How a decoder ends when its processor time runs out. A confined decoder is
// the first process of its own process namespace, and the kernel does not
// deliver a signal such a process has no handler for, SIGXCPU included: the
// decoder catches it and exits with this status, the shell's way of saying
// SIGXCPU.
constexpr int outOfCpuTimeExit = 128 + 24;

constexpr std::uint32_t magic = 0x54455353; // "TESS"
constexpr std::uint32_t maxReasonBytes = 1 << 12;

enum class requestKind : std::uint32_t {
    picture, // the whole picture
    grid,    // the picture scaled to a conversion's grid, when it can be
};

struct request {
    std::uint32_t magic;
    std::uint32_t pathBytes; // always 0: the picture crosses as a descriptor, never as a name
    std::uint64_t maxPixels;
    requestKind kind;
    std::uint32_t gridColumns; // for a grid
    std::uint32_t gridRows;    // for a grid; 0 keeps the picture's shape
    // For a grid sized from the picture (gridRequest::sized) instead:
    std::uint8_t sized;
    std::uint8_t hasWidth;
    std::uint8_t hasHeight;
    std::uint8_t hasTerminal;
    std::uint32_t cpuSeconds;    // processor time for this picture; 0: no limit
    std::uint16_t samplesAcross; // of each cell, for a grid (gridRequest)
    std::uint16_t samplesDown;
    std::int64_t width;
    std::int64_t height;
    std::int64_t terminalColumns;
    std::int64_t terminalLines;
    // For a grid: a colour to lay the pixels over by their alpha first.
    std::uint8_t hasBackground;
    std::uint8_t background[3];
    std::uint32_t frame;       // of an animation, from 0
    std::uint64_t memoryBytes; // the decoder's address space for this picture; 0: what maxPixels needs
};

enum class status : std::uint32_t {
    decoded,       // the pixels come in the memfd
    cannotOpen,    // `error` holds errno
    notRegular,    // `fileMode` holds st_mode
    unknownFormat, // no image handler takes the file
    tooLarge,      // `width` x `height` declared, more than the limit
    damaged,       // the header is known to break the decoder; `reason`
    undecodable,   // the decoder refused or complained; `reason`
    tooManyScans,  // a progressive JPEG of `error` scans, more than the limit in `fileMode`
    tooManyTiles,  // an AVIF of `error` tiles, more than the `fileMode` its memory allows
    declined,      // this decoder does not take the file; the full decoder is asked
    empty,         // the file holds no bytes at all
};

struct reply {
    std::uint32_t magic;
    status outcome;
    std::int32_t error;
    std::uint32_t fileMode;
    std::uint64_t width;
    std::uint64_t height;
    std::uint8_t hasAlpha;
    std::uint8_t hasMask;
    std::uint8_t mask[3];
    std::uint8_t scaledToGrid;    // the pixels are gridColumns x gridRows, not width x height
    std::uint8_t noMemoryForGrid; // decoded, but the grid asked for could not be made
    std::uint8_t unused;
    std::uint32_t gridColumns;
    std::uint32_t gridRows;
    std::uint32_t reasonBytes; // followed by the reason, UTF-8
    std::uint32_t frames;      // of an animation (GIF, WebP, AVIF); 1 for a still picture
};

// Every byte that crosses is a field's: no padding the compiler may leave
// undefined, and the same layout on both ends.
static_assert(std::is_trivially_copyable_v<request> && std::has_unique_object_representations_v<request>);
static_assert(sizeof(request) == 88 && offsetof(request, maxPixels) == 8 && offsetof(request, sized) == 28 &&
              offsetof(request, cpuSeconds) == 32 && offsetof(request, width) == 40 &&
              offsetof(request, terminalLines) == 64 && offsetof(request, background) == 73 &&
              offsetof(request, frame) == 76 && offsetof(request, memoryBytes) == 80);
static_assert(std::is_trivially_copyable_v<reply> && std::has_unique_object_representations_v<reply>);
static_assert(sizeof(reply) == 56 && offsetof(reply, width) == 16 && offsetof(reply, hasAlpha) == 32 &&
              offsetof(reply, gridColumns) == 40 && offsetof(reply, reasonBytes) == 48 &&
              offsetof(reply, frames) == 52);

// A grid request as it travels, and back.
inline void putGrid(request& asked, const gridRequest& wanted)
{
    asked.kind = requestKind::grid;
    asked.gridColumns = std::uint32_t(wanted.columns);
    asked.gridRows = std::uint32_t(wanted.rows);
    asked.frame = wanted.frame;
    asked.samplesAcross = wanted.samplesAcross;
    asked.samplesDown = wanted.samplesDown;
    if (wanted.background) {
        asked.hasBackground = 1;
        asked.background[0] = wanted.background->red;
        asked.background[1] = wanted.background->green;
        asked.background[2] = wanted.background->blue;
    }
    if (!wanted.sized)
        return;
    const sizeRequest& size = *wanted.sized;
    asked.sized = 1;
    asked.hasWidth = size.width.has_value();
    asked.width = size.width.value_or(0);
    asked.hasHeight = size.height.has_value();
    asked.height = size.height.value_or(0);
    asked.hasTerminal = size.terminal.has_value();
    asked.terminalColumns = size.terminal ? size.terminal->columns : 0;
    asked.terminalLines = size.terminal ? size.terminal->lines : 0;
}

inline gridRequest gridRequestOf(const request& asked)
{
    gridRequest wanted;
    if (asked.kind != requestKind::grid)
        return wanted;
    wanted.columns = long(asked.gridColumns);
    wanted.rows = long(asked.gridRows);
    wanted.frame = asked.frame;
    wanted.samplesAcross = asked.samplesAcross;
    wanted.samplesDown = asked.samplesDown;
    if (asked.hasBackground)
        wanted.background = backgroundColour{asked.background[0], asked.background[1], asked.background[2]};
    if (!asked.sized)
        return wanted;
    sizeRequest size;
    if (asked.hasWidth)
        size.width = long(asked.width);
    if (asked.hasHeight)
        size.height = long(asked.height);
    if (asked.hasTerminal)
        size.terminal = terminalArea{long(asked.terminalColumns), long(asked.terminalLines)};
    wanted.sized = size;
    return wanted;
}

// Whether a grid request asks for anything at all.
inline bool asksForGrid(const gridRequest& wanted)
{
    return wanted.sized ||
           (wanted.columns > 0 && wanted.columns <= INT32_MAX && wanted.rows >= 0 && wanted.rows <= INT32_MAX);
}

} // namespace decoderProtocol
