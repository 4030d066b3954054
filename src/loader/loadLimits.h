// SPDX-License-Identifier: GPL-3.0-or-later
// What a load may cost: the pixels a picture may have, the processor and wall
// time a decoder may take, the memory it may use, and how a run of several
// decoders shares the machine's memory out.
#pragma once

#include "core/size/pixelLimit.h"

#include <cstdint>
#include <optional>

struct loadLimits {
    std::uint64_t maxPixels = defaultMaxPixels;
    // Processor time per picture: a hostile picture can make a decoder work
    // for ever, while the largest legitimate ones take 10 to 20 s. Processor
    // time, not wall time, so that a busy machine fails no picture.
    int cpuSeconds = 60;
    // The wall-clock backstop, for a decoder that waits instead of working;
    // 0: five times the processor time.
    int wallSeconds = 0;
    // Each decoder's address space; 0: what `maxPixels` needs
    // (decoderChannel::memoryLimitFor). A run of several decoders gives each its share.
    std::uint64_t memoryBytes = 0;

    int wallLimit() const { return wallSeconds > 0 ? wallSeconds : 5 * cpuSeconds; }
};

// How many decoders a run may keep at work at once, and the address space of
// each, so that together they fit the memory the machine has available.
struct decoderBudget {
    long jobs = 1;
    std::uint64_t memoryBytes = 0; // per decoder; 0 when the memory available is not known
};

// `jobs` decoders for pictures of up to `maxPixels`, with `available` bytes
// free (MemAvailable): fewer when they would not fit, never none.
decoderBudget budgetFor(long jobs, std::uint64_t maxPixels, std::optional<std::uint64_t> available);
