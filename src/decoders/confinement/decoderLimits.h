// SPDX-License-Identifier: GPL-3.0-or-later
// The limits a decoder process sets on itself: before anything else, no core
// files, no new privileges and death with the loader; then, for each picture,
// the memory and processor time the loader's request allows. The loader's
// hard limits (loader/confinedStart) stay above them.
#pragma once

#include "protocol/decoderProtocol.h"

#include <cstdint>

namespace decoderLimits {

// No core files, no new privileges, and gone with the loader.
void confine();

// Limits for one picture. The address-space limit keeps a decoder that
// allocates beyond what the header said from taking the machine's memory:
// `share` when the loader gives one (its part of what the machine has),
// else what pictures of up to `maxPixels` need.
void limitMemory(std::uint64_t maxPixels, std::uint64_t share = 0);
// The processor time a picture may take, counted from now: past it the
// kernel ends the process with SIGXCPU, which the loader reports as a
// picture that took too long. 0 leaves the limit as it is.
void limitTime(std::uint32_t seconds);

// Both limits, for the picture `asked` is about (decoderChannel::serveRequests
// calls it before each answer).
void limitForPicture(const decoderProtocol::request& asked);

} // namespace decoderLimits
