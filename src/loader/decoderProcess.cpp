// SPDX-License-Identifier: GPL-3.0-or-later
#include "loader/decoderProcess.h"

#include "loader/confinedStart.h"
#include "platform/programFolder.h"
#include "protocol/decoderChannel.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// $variable, else `name` beside the running program, else in
// ../libexec/tessarine/ from it.
std::string helperProgramPath(const char* variable, const std::string& name)
{
    // A variable that is set but empty is treated like an unset one and falls through to the
    // search.
    if (const char* chosen = std::getenv(variable); chosen && *chosen)
        return chosen;
    const std::string folder = runningProgramFolder();
    // The first candidate that is an executable file wins, and the folder beside the running
    // program is tried before the libexec folder.
    for (const std::string& candidate : {folder + "/" + name, folder + "/../libexec/tessarine/" + name})
        if (isExecutableFile(candidate))
            return candidate;
    // When neither candidate is executable, the path beside the program is still returned, so
    // start fails with that name in its reason.
    return folder + "/" + name;
}

} // namespace

std::string decoderProgramPath()
{
    return helperProgramPath("TESSARINE_DECODER", "tessarine-decode");
}

std::string gridDecoderProgramPath()
{
    return helperProgramPath("TESSARINE_GRID_DECODER", "tessarine-decode-grid");
}

bool decoderProcess::start(std::string& reason, std::uint64_t maxPixels, std::uint32_t cpuSeconds)
{
    const std::string program = programPath();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    // The decoders' own chatter (and any report of a crash) is not for the
    // user; the loader words one message per failed picture.
    const confinedStart started = startConfinedDecoder(program, ends[1], decoderChannel::memoryLimitFor(maxPixels),
                                                       cpuSeconds, std::getenv("TESSARINE_DECODER_STDERR") != nullptr);
    // The loader's copy of the decoder's end is closed whatever the outcome, so the loader's own
    // end sees the socket close once the decoder goes.
    close(ends[1]);
    if (started.process < 0) {
        close(ends[0]);
        reason = program + ": " + std::strerror(started.error);
        return false;
    }
    process = started.process;
    channel = ends[0];
    // The limits it started under are kept: loadWith compares them and replaces a decoder whose
    // pixel limit or remaining processor time no longer fits.
    startedFor = maxPixels;
    cpuLifetime = cpuSeconds;
    // A new process must greet again before its first request.
    greeted = false;
    return true;
}

std::optional<clockid_t> decoderProcess::processorClock() const
{
    clockid_t clock;
    if (process <= 0 || clock_getcpuclockid(process, &clock) != 0)
        return std::nullopt;
    return clock;
}

std::optional<double> decoderProcess::processorTimeLeft() const
{
    const std::optional<clockid_t> clock = processorClock();
    timespec used;
    if (cpuLifetime == 0 || !clock || clock_gettime(*clock, &used) != 0)
        return std::nullopt;
    // Negative once the process has used more than its lifetime; for example, a lifetime of 483 s
    // with 480.5 s used leaves 2.5 s.
    return double(cpuLifetime) - double(used.tv_sec) - double(used.tv_nsec) / 1e9;
}

int decoderProcess::stop()
{
    // The channel is closed first, so the state reads as not running even when no process was ever
    // started.
    if (channel >= 0)
        close(channel);
    channel = -1;
    int how = 0;
    if (process > 0) {
        kill(process, SIGKILL);
        // Retried on EINTR so the killed child is always reaped; a process that had already died
        // still yields its real wait status.
        while (waitpid(process, &how, 0) < 0 && errno == EINTR) {
        }
    }
    process = -1;
    return how;
}
