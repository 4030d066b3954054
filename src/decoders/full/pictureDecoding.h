// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder process's side of loading a picture: from the open file the loader
// passed, find the toolkit handler that takes it, check its header before anything is
// allocated, decode it and treat every complaint of the decoder as a failure.
#pragma once

#include "core/size/gridScale.h"
#include "protocol/decoderProtocol.h"

#include <wx/image.h>

#include <cstdint>
#include <string>

// The reply the loader gets, as far as decoding fills it in (the outcome,
// error, file mode, size, scaledToGrid: the picture is the grid asked for;
// noMemoryForGrid: decoded, but the grid asked for could not be made), with
// its reason and the picture the pixels come from.
struct decodeOutcome {
    decodeOutcome()
    {
        answer.outcome = decoderProtocol::status::undecodable;
        answer.frames = 1;
    }
    decoderProtocol::reply answer{};
    std::string reason; // UTF-8
    wxImage picture;    // valid only when decoded
};

// Needs the toolkit initialised and its image handlers registered. With a
// grid asked for, the outcome is that grid whenever it can be made (a JPEG
// without decoding the rows the grid does not read); width and height stay
// the whole picture's.
// `picture` is an open file, read from its start and left open.
[[nodiscard]] decodeOutcome decodePictureDescriptor(int picture, std::uint64_t maxPixels,
                                                    const gridRequest& wanted = gridRequest());

// The same for bytes already in memory (the fuzzing target's way in).
[[nodiscard]] decodeOutcome decodePictureBytes(const void* data, std::size_t size, std::uint64_t maxPixels,
                                               const gridRequest& wanted = gridRequest());
