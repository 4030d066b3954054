// SPDX-License-Identifier: GPL-3.0-or-later
// A program the loader tests start in a decoder's place, confined only by
// what the loader sets when it starts a decoder. What it does is chosen by
// the name it is started under (a symbolic link): stop before it is ready,
// fail on a picture in one of the ways a decoder can, answer in a way the
// protocol does not allow (or, to show the answer is otherwise sound, in a
// way it does), or, under its own
// name, carry out the escape requests as the decoders' test builds do, with
// nothing but the loader's confinement in the way.

#include "decoders/confinement/decoderLimits.h"
#include "decoders/confinement/escapeAttempts.h"
#include "protocol/decoderChannel.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

std::string behaviour;

// A grid of grey pixels, `rows` high and as wide as asked, in the answer
// buffer the loader handed over, sealed as a decoder seals it.
int greyGrid(const decoderProtocol::request& asked, std::uint32_t rows, decoderProtocol::reply& answer)
{
    const std::vector<unsigned char> grey(std::size_t(asked.gridColumns) * rows * 3, 128);
    const int fd = decoderChannel::pixelsInMemfd(grey.data(), grey.size(), nullptr, 0);
    if (fd < 0)
        return -1;
    answer.outcome = decoderProtocol::status::decoded;
    answer.width = 2 * asked.gridColumns;
    answer.height = 2 * asked.gridRows;
    answer.scaledToGrid = 1;
    answer.gridColumns = asked.gridColumns;
    answer.gridRows = rows;
    answer.frames = 1;
    return fd;
}

std::string limitText(int resource)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0)
        return "unknown";
    return limit.rlim_cur == RLIM_INFINITY ? "unlimited" : std::to_string(limit.rlim_cur);
}

double processorSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

// The limits this picture is decoded under, as the refusal's reason: the
// processor-time limit, the whole seconds used when it was read, the address
// space. Then over a second of processor time used, so that the next
// picture's limit must count it.
std::string limitsThenSpin()
{
    const std::string limits = "cpu " + limitText(RLIMIT_CPU) + " used " + std::to_string(long(processorSeconds())) +
                               " memory " + limitText(RLIMIT_AS);
    const double until = processorSeconds() + 1.2;
    while (processorSeconds() < until) {
    }
    return limits;
}

// The namespaces this process runs in, as the kernel names them.
std::string namespaceText()
{
    std::string text;
    for (const char* kind : {"user", "net", "pid", "ipc", "mnt"}) {
        char target[128] = {};
        const ssize_t got = readlink((std::string("/proc/self/ns/") + kind).c_str(), target, sizeof target - 1);
        text += std::string(kind) + " " + (got > 0 ? target : "unknown") + "\n";
    }
    return text;
}

int answerRequest(const decoderProtocol::request& asked, int picture, decoderProtocol::reply& answer,
                  std::string& reason)
{
    if (behaviour == "reportsLimits") {
        answer.outcome = decoderProtocol::status::undecodable;
        reason = limitsThenSpin();
        return -1;
    }
    if (behaviour == "reportsNamespaces") {
        answer.outcome = decoderProtocol::status::undecodable;
        reason = namespaceText();
        return -1;
    }
    if (behaviour == "declines") {
        answer.outcome = decoderProtocol::status::declined;
        return -1;
    }
    // Asked for an explicit number of rows, the grid it sends has them, or one more.
    if (behaviour == "gridAsAsked")
        return greyGrid(asked, asked.gridRows, answer);
    if (behaviour == "gridOfARowMore")
        return greyGrid(asked, asked.gridRows + 1, answer);
    // A real fault: the first process of its own PID namespace ignores a
    // signal it merely raises.
    if (behaviour == "diesOnPicture")
        *static_cast<volatile int*>(nullptr) = 0;
    if (behaviour == "hangs")
        for (;;)
            pause();
    // Its processor time cut to a second, the way a decoder that has used up
    // its limit ends.
    if (behaviour == "spins") {
        rlimit second{1, RLIM_INFINITY};
        getrlimit(RLIMIT_CPU, &second);
        second.rlim_cur = 1;
        setrlimit(RLIMIT_CPU, &second);
        for (volatile unsigned long turn = 0;; turn = turn + 1) {
        }
    }
    if (behaviour == "garbage") {
        const char garbage[] = "garbage that is no reply at all, longer than one";
        [[maybe_unused]] const ssize_t written = write(decoderProtocol::channelDescriptor, garbage, sizeof garbage);
        _exit(0);
    }
    int pixels = -1;
    if (!answerEscapeRequest(picture, answer, reason, pixels)) {
        answer.outcome = decoderProtocol::status::undecodable;
        reason = "not an escape request";
    }
    return pixels;
}

} // namespace

int main(int, char** argv)
{
    const char* name = std::strrchr(argv[0], '/');
    behaviour = name ? name + 1 : argv[0];
    if (behaviour == "exitsAtOnce") // as when a library is missing
        return 127;
    decoderChannel::serveRequests(answerRequest, 0, decoderLimits::limitForPicture);
    return 0;
}
