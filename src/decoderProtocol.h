// What the picture loader and its decoder process say to each other over
// their socket. Both ends are built from the same sources, so the layout is
// plain structs; the pixels travel in a sealed memfd passed along with the
// reply.
#pragma once

#include <cstdint>

namespace decoderProtocol {

constexpr std::uint32_t magic = 0x54455353; // "TESS"
constexpr std::uint32_t maxPathBytes = 1 << 16;
constexpr std::uint32_t maxReasonBytes = 1 << 12;

enum class requestKind : std::uint32_t {
    picture, // the whole picture
    grid,    // the picture scaled to a conversion's grid, when it can be
};

struct request {
    std::uint32_t magic;
    std::uint32_t pathBytes; // followed by the path, not terminated
    std::uint64_t maxPixels;
    requestKind kind;
    std::uint32_t gridColumns; // for a grid
    std::uint32_t gridRows;    // for a grid; 0 keeps the picture's shape
    std::uint32_t unused;
};

enum class status : std::uint32_t {
    decoded,       // the pixels come in the memfd
    cannotOpen,    // `error` holds errno
    notRegular,    // `fileMode` holds st_mode
    unknownFormat, // no image handler takes the file
    tooLarge,      // `width` x `height` declared, more than the limit
    damaged,       // the header is known to break the decoder; `reason`
    undecodable,   // the decoder refused or complained; `reason`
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
    std::uint8_t scaledToGrid; // the pixels are gridColumns x gridRows, not width x height
    std::uint8_t unused[2];
    std::uint32_t gridColumns;
    std::uint32_t gridRows;
    std::uint32_t reasonBytes; // followed by the reason, UTF-8
};

} // namespace decoderProtocol
