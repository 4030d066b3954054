// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder processes' side of their socket to the picture loader, shared
// by the full decoder and the grid decoder: reading a request, and answering
// it with the pixels in a sealed memfd; and the memory both ends agree a
// decoder may have.
#pragma once

#include "protocol/decoderProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace decoderChannel {

// The address-space limit for pictures of up to `maxPixels`; 0 for none (the
// AddressSanitizer build).
std::uint64_t memoryLimitFor(std::uint64_t maxPixels);

// Fills in the reply (all but its framing) and the reason for one request,
// and returns the memfd of the pixels it answers with, or -1.
// `picture` is the open picture file the loader passed, a regular file.
using answerFunction = int (*)(const decoderProtocol::request& asked, int picture, decoderProtocol::reply& answer,
                               std::string& reason);

// Sets the memory and time limits of the picture a request is about, before
// it is answered (decoderLimits::limitForPicture).
using limitFunction = void (*)(const decoderProtocol::request& asked);

// Says the decoder is ready, confined by `confinedBy` (decoderGreeting's
// layers), then answers the loader's requests, each under the limits
// `limitFor` sets for its picture, until the loader goes or breaks the
// protocol.
void serveRequests(answerFunction answer, std::uint32_t confinedBy, limitFunction limitFor);

// The memfd the loader handed with the request being answered, for the
// answer: sealed against growing, so that it holds no more than the loader
// allowed. -1 outside a request, or once an answer was written into it.
int answerBuffer();

// `rgb` then `alpha` (may be empty) in the request's answer buffer, cut to
// their length and sealed against any change, so that what the loader reads
// is what was decoded; -1 when there is no buffer or they do not fit in it.
[[nodiscard]] int pixelsInMemfd(const std::uint8_t* rgb, std::size_t rgbBytes, const std::uint8_t* alpha,
                                std::size_t alphaBytes);

} // namespace decoderChannel
