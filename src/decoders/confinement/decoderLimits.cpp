// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoders/confinement/decoderLimits.h"

#include "protocol/decoderChannel.h"

#include <algorithm>
#include <csignal>
#include <ctime>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace decoderLimits {

void confine()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

void limitMemory(std::uint64_t maxPixels, std::uint64_t share)
{
    const std::uint64_t needed = decoderChannel::memoryLimitFor(maxPixels);
    const std::uint64_t bytes = needed > 0 && share > 0 ? share : needed;
    rlimit memory;
    if (bytes == 0 || getrlimit(RLIMIT_AS, &memory) != 0)
        return;
    // Only the soft limit moves, and never past the hard limit the loader set
    // when it started this process.
    memory.rlim_cur = memory.rlim_max == RLIM_INFINITY ? rlim_t(bytes) : std::min(rlim_t(bytes), memory.rlim_max);
    setrlimit(RLIMIT_AS, &memory);
}

void limitTime(std::uint32_t seconds)
{
    if (seconds == 0)
        return;
    // The process serves a whole batch and the limit counts all its time, so
    // the limit is what it used so far plus this picture's share. Only the
    // soft limit moves, as for memory; the loader's wall-clock backstop stops
    // a decoder that ignores the signal.
    // The process's clock, not getrusage: the system call policy allows
    // clocks.
    timespec used;
    rlimit time;
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0 || getrlimit(RLIMIT_CPU, &time) != 0)
        return;
    const rlim_t spent = rlim_t(used.tv_sec) + 1;
    const rlim_t wanted = spent + seconds;
    time.rlim_cur = time.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, time.rlim_max);
    setrlimit(RLIMIT_CPU, &time);
}

void limitForPicture(const decoderProtocol::request& asked)
{
    limitMemory(asked.maxPixels, asked.memoryBytes);
    limitTime(asked.cpuSeconds);
}

} // namespace decoderLimits
