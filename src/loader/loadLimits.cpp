// SPDX-License-Identifier: GPL-3.0-or-later
#include "loader/loadLimits.h"

#include "protocol/decoderChannel.h"

#include <algorithm>

decoderBudget budgetFor(long jobs, std::uint64_t maxPixels, std::optional<std::uint64_t> available)
{
    decoderBudget budget;
    budget.jobs = std::max(jobs, 1L);
    if (!available)
        return budget;
    // Kept back for the converter itself, whatever else runs, and the page
    // cache the pictures are read through.
    const std::uint64_t margin = *available / 8 + (std::uint64_t(256) << 20);
    const std::uint64_t usable = *available > margin ? *available - margin : 0;
    const std::uint64_t needed = decoderChannel::memoryLimitFor(maxPixels);
    if (needed == 0) // no limit to share out (the AddressSanitizer build)
        return budget;
    budget.jobs = long(std::clamp<std::uint64_t>(usable / needed, 1, std::uint64_t(budget.jobs)));
    // Below this a decoder cannot even map its libraries; a machine that
    // short of memory gets one decoder that fails its large pictures.
    const std::uint64_t smallest = std::uint64_t(512) << 20;
    budget.memoryBytes = std::max(std::min(needed, usable / std::uint64_t(budget.jobs)), smallest);
    return budget;
}
