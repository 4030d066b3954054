// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoders/confinement/confinement.h"

#include "decoders/confinement/systemCallPolicy.h"
#include "platform/landlock.h"
#include "protocol/decoderGreeting.h"

#include <iterator>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// What decoding reads from the file system after start-up: the fonts for the
// text of an SVG, read-only; everything else stays out of reach.
const char* const readableWhileDecoding[] = {
    "/usr/share/fonts",
    "/usr/local/share/fonts",
    "/etc/fonts",
    "/var/cache/fontconfig",
#if defined(TESSARINE_SANITIZE)
    "/proc", // AddressSanitizer reads the process's memory map as a thread starts
#endif
};
constexpr int readableWhileDecodingCount = int(std::size(readableWhileDecoding));

// The user namespace the loader starts a decoder in gives it every
// capability inside it; none of them is of any use to decoding.
void dropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    syscall(SYS_capset, &header, none);
}

} // namespace

std::uint32_t enterDecoderConfinement()
{
    std::uint32_t layers = 0;
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    dropCapabilities();
    const bool filesConfined = landlock::restrictToReading(readableWhileDecoding, readableWhileDecodingCount);
    if (filesConfined)
        layers |= decoderGreeting::landlock;
    if (installSystemCallPolicy(filesConfined))
        layers |= decoderGreeting::seccomp;
    return layers;
}
