// SPDX-License-Identifier: GPL-3.0-or-later
// The decoders of one run share the memory the machine has available: fewer
// at once when they would not fit, each limited to its share.
#include "loader/pixelLoader.h"
#include "platform/memoryInfo.h"
#include "protocol/decoderChannel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

// Checks how budgetFor splits the machine's available memory among decoders running at once, and
// that availableMemory reads a value at all. Each row of the table gives the jobs asked, a pixel
// limit and the available memory, with the jobs and per-decoder bytes expected. An expected memory
// of zero stands for the share, usableOf of the available memory divided by the expected jobs. The
// whole table is skipped when memoryLimitFor returns zero.
constexpr std::uint64_t gib = std::uint64_t(1) << 30;
constexpr std::uint64_t mib = std::uint64_t(1) << 20;

// What the run keeps back for everything else.
std::uint64_t usableOf(std::uint64_t available)
{
    // For 24 GiB the margin is 3 GiB plus 256 MiB, which leaves 20.75 GiB usable.
    const std::uint64_t margin = available / 8 + 256 * mib;
    // Available memory at or below the margin gives 0 rather than wrapping around: 256 MiB against
    // a margin of 288 MiB.
    return available > margin ? available - margin : 0;
}

} // namespace

TEST(decoderBudget, decodersAtOnceFitTheMemoryAvailable)
{
    const std::uint64_t needed = decoderChannel::memoryLimitFor(defaultMaxPixels);
    if (needed == 0)
        GTEST_SKIP() << "no memory limit in the AddressSanitizer build";
    const struct {
        const char* name;
        long jobs;
        std::uint64_t maxPixels;
        std::optional<std::uint64_t> available;
        long expectedJobs;
        std::uint64_t expectedMemory; // 0: the share, usable / jobs
    } cases[] = {
        {"memory not known: as asked, no share", 8, defaultMaxPixels, std::nullopt, 8, 0},
        {"plenty: each gets what its pictures need", 8, defaultMaxPixels, 64 * gib, 8, needed},
        {"24 GiB and -j 8: fewer at once", 8, defaultMaxPixels, 24 * gib, 5, needed},
        {"-j 256 of small pictures", 256, 1000000, 24 * gib, 20, decoderChannel::memoryLimitFor(1000000)},
        {"less than one decoder needs: one, with all there is", 4, defaultMaxPixels, 2 * gib, 1, 0},
        {"almost nothing: one, with room to start", 2, defaultMaxPixels, 256 * mib, 1, 512 * mib},
        {"no jobs asked: one", 0, defaultMaxPixels, 64 * gib, 1, needed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const decoderBudget budget = budgetFor(c.jobs, c.maxPixels, c.available);
        EXPECT_EQ(budget.jobs, c.expectedJobs);
        // With the memory unknown, no share is set, so only the job count is checked.
        if (!c.available) {
            EXPECT_EQ(budget.memoryBytes, 0u);
            continue;
        }
        // For 2 GiB the margin is 512 MiB, so the one job gets the 1536 MiB usable.
        EXPECT_EQ(budget.memoryBytes, c.expectedMemory ? c.expectedMemory : usableOf(*c.available) / c.expectedJobs);
        // Budgets of at most 512 MiB are exempt, because the 256 MiB row gets 512 MiB against 0
        // usable.
        if (budget.memoryBytes > 512 * mib) {
            EXPECT_LE(budget.memoryBytes * std::uint64_t(budget.jobs), usableOf(*c.available));
        }
    }
}

TEST(decoderBudget, theMachinesAvailableMemoryIsRead)
{
    const std::optional<std::uint64_t> available = availableMemory();
    ASSERT_TRUE(available.has_value());
    EXPECT_GT(*available, 0u);
}
