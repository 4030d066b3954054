// SPDX-License-Identifier: GPL-3.0-or-later
// Landlock through its three system calls. The structures and flags are
// written out here because the C library's headers may predate the kernel's
// later ABI versions (TCP in 4, device ioctls in 5, scopes in 6).
#include "platform/landlock.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

#ifndef SYS_landlock_create_ruleset
constexpr long SYS_landlock_create_ruleset = 444;
constexpr long SYS_landlock_add_rule = 445;
constexpr long SYS_landlock_restrict_self = 446;
#endif

struct rulesetAttributes {
    std::uint64_t handledFileAccess;
    std::uint64_t handledNetworkAccess; // ABI 4
    std::uint64_t scoped;               // ABI 6
};

struct __attribute__((packed)) pathBeneath {
    std::uint64_t allowedAccess;
    std::int32_t parentFd;
};

constexpr std::uint32_t createRulesetVersion = 1;
constexpr int rulePathBeneath = 1;

constexpr std::uint64_t fsExecute = 1 << 0;
constexpr std::uint64_t fsReadFile = 1 << 2;
constexpr std::uint64_t fsReadDir = 1 << 3;
// Every file-system access of ABI 1 (execute up to making symbolic links).
constexpr std::uint64_t fsAbi1 = (1 << 13) - 1;
constexpr std::uint64_t fsRefer = 1 << 13;    // ABI 2
constexpr std::uint64_t fsTruncate = 1 << 14; // ABI 3
constexpr std::uint64_t fsIoctlDev = 1 << 15; // ABI 5
constexpr std::uint64_t netBindTcp = 1 << 0;
constexpr std::uint64_t netConnectTcp = 1 << 1;
constexpr std::uint64_t scopeAbstractUnixSocket = 1 << 0;
constexpr std::uint64_t scopeSignal = 1 << 1;

rulesetAttributes everythingHandledUpTo(int abi)
{
    rulesetAttributes handled{fsAbi1, 0, 0};
    if (abi >= 2)
        handled.handledFileAccess |= fsRefer;
    if (abi >= 3)
        handled.handledFileAccess |= fsTruncate;
    if (abi >= 4)
        handled.handledNetworkAccess = netBindTcp | netConnectTcp;
    if (abi >= 5)
        handled.handledFileAccess |= fsIoctlDev;
    if (abi >= 6)
        handled.scoped = scopeAbstractUnixSocket | scopeSignal;
    return handled;
}

std::size_t attributesSizeFor(int abi)
{
    if (abi >= 6)
        return sizeof(rulesetAttributes);
    if (abi >= 4)
        return offsetof(rulesetAttributes, scoped);
    return offsetof(rulesetAttributes, handledNetworkAccess);
}

// Reading (and executing) beneath `path`; a file gets only what a file can.
void allowReading(int ruleset, const char* path)
{
    const int fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    pathBeneath rule{fsExecute | fsReadFile | (folder ? fsReadDir : 0), fd};
    syscall(SYS_landlock_add_rule, ruleset, rulePathBeneath, &rule, 0);
    close(fd);
}

} // namespace

namespace landlock {

int abiVersion()
{
    const long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, createRulesetVersion);
    return version > 0 ? int(version) : 0;
}

bool restrictToReading(const char* const* readable, int count)
{
    const int abi = abiVersion();
    if (abi == 0)
        return false;
    const rulesetAttributes handled = everythingHandledUpTo(abi);
    const int ruleset = int(syscall(SYS_landlock_create_ruleset, &handled, attributesSizeFor(abi), 0));
    if (ruleset < 0)
        return false;
    for (int at = 0; at < count; ++at)
        allowReading(ruleset, readable[at]);
    const bool restricted = syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    close(ruleset);
    return restricted;
}

} // namespace landlock
