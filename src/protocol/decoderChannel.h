// The decoder processes' side of their socket to the picture loader, shared
// by the full decoder and the grid decoder: the confinement they run under,
// reading a request, and answering it with the pixels in a sealed memfd.
#pragma once

#include "protocol/decoderProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace decoderChannel {

// No core files, no new privileges, and gone with the loader.
void confine();

// Limits for one picture. The address-space limit keeps a decoder that
// allocates beyond what the header said from taking the machine's memory.
void limitMemory(std::uint64_t maxPixels);

// Fills in the reply (all but its framing) and the reason for one request,
// and returns the memfd of the pixels it answers with, or -1.
using answerFunction = int (*)(const decoderProtocol::request& asked, const std::string& path,
                               decoderProtocol::reply& answer, std::string& reason);

// Answers the loader's requests, each under the memory limit of its picture,
// until the loader goes or breaks the protocol.
void serveRequests(answerFunction answer);

// The picture's file opened for reading: a regular file only, checked on what
// was opened, not on the name. -1 otherwise, with `outcome` cannotOpen and
// `error` errno, or notRegular and the file's `mode`.
[[nodiscard]] int openPictureFile(const std::string& path, decoderProtocol::status& outcome, int& error,
                                  unsigned& mode);

// `rgb` then `alpha` (may be empty) in a memfd sealed against any change, so
// that what the loader reads is what was decoded; -1 when it cannot be made.
[[nodiscard]] int pixelsInMemfd(const std::uint8_t* rgb, std::size_t rgbBytes, const std::uint8_t* alpha,
                                std::size_t alphaBytes);

} // namespace decoderChannel
