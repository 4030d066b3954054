// SPDX-License-Identifier: GPL-3.0-or-later
// MemAvailable, read from /proc/meminfo.

#include "platform/memoryInfo.h"

#include <cstdio>
#include <cstring>

std::optional<std::uint64_t> availableMemory()
{
    // "e" opens it close-on-exec, so no child process inherits it.
    std::FILE* info = std::fopen("/proc/meminfo", "re");
    if (!info)
        return std::nullopt;
    std::optional<std::uint64_t> bytes;
    char line[256];
    unsigned long long kibibytes = 0;
    // Stops at the first matching line; the kernel counts in kibibytes, so 2048 kB gives 2097152
    // bytes, and without such a line nothing is returned.
    while (!bytes && std::fgets(line, sizeof line, info))
        if (std::sscanf(line, "MemAvailable: %llu kB", &kibibytes) == 1)
            bytes = std::uint64_t(kibibytes) * 1024;
    std::fclose(info);
    return bytes;
}
