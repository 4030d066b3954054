// SPDX-License-Identifier: GPL-3.0-or-later
// What the kernel says of the machine's memory.
#pragma once

#include <cstdint>
#include <optional>

// MemAvailable from /proc/meminfo in bytes: what can be taken without
// swapping; nothing when it cannot be read.
[[nodiscard]] std::optional<std::uint64_t> availableMemory();
