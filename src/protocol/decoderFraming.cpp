// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/decoderFraming.h"

#include "platform/descriptorIo.h"
#include "protocol/descriptorPassing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace decoderFraming {

namespace {

// How often the decoder's processor clock is read while the loader waits.
constexpr long long processorCheckMilliseconds = 100;

bool processorTimeUp(const processorWatch* cpu)
{
    timespec used;
    if (!cpu || clock_gettime(cpu->clock, &used) != 0)
        return false; // a decoder already gone: its socket says so
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec) >= cpu->limit;
}

// Waits until the socket can be read (complete), the deadline passes, the
// load is cancelled through `cancelSignal` (-1: it cannot be) or the
// decoder's processor time is up (`cpu`, unless null).
received waitReadable(int fd, steadyClock::time_point deadline, int cancelSignal, const processorWatch* cpu)
{
    for (;;) {
        // Rounded up: a deadline less than a millisecond away has not passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steadyClock::now()).count();
        if (left <= 0)
            return received::timedOut;
        if (processorTimeUp(cpu))
            return received::outOfCpuTime;
        pollfd watch[2] = {{fd, POLLIN, 0}, {cancelSignal, POLLIN, 0}};
        const long long longest = cpu ? processorCheckMilliseconds : 1000 * 1000;
        const int ready = poll(watch, cancelSignal >= 0 ? 2 : 1, int(std::min<long long>(left, longest)));
        if (ready > 0)
            return watch[1].revents ? received::cancelled : received::complete;
        if (ready < 0 && errno != EINTR)
            return received::closed;
    }
}

// Reads exactly `size` bytes; the first read may carry descriptors, which fill
// the `wanted` slots of `passed` (closed by the caller); any beyond them are
// closed and counted in `unexpected`.
received receiveAll(int fd, void* data, std::size_t size, steadyClock::time_point deadline, int cancelSignal,
                    int* passed, int wanted, int& unexpected, const processorWatch* cpu = nullptr)
{
    char* at = static_cast<char*>(data);
    while (size > 0) {
        if (const received waited = waitReadable(fd, deadline, cancelSignal, cpu); waited != received::complete)
            return waited;
        const ssize_t got = receivePart(fd, at, size, passed, wanted, unexpected);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return received::closed;
        at += got;
        size -= std::size_t(got);
    }
    return received::complete;
}

} // namespace

received receiveGreeting(int socket, steadyClock::time_point deadline, decoderGreeting::greeting& hello,
                         int cancelSignal)
{
    int unexpected = 0;
    const received got = receiveAll(socket, &hello, sizeof hello, deadline, cancelSignal, nullptr, 0, unexpected);
    return got == received::complete && (hello.magic != decoderGreeting::magic || unexpected > 0) ? received::broken
                                                                                                  : got;
}

bool sendRequest(int socket, decoderProtocol::request& asked, int picture, int answerBuffer)
{
    asked.magic = decoderProtocol::magic;
    asked.pathBytes = 0;
    const int passed[] = {picture, answerBuffer};
    return sendWithDescriptors(socket, &asked, sizeof asked, passed, 2);
}

received receiveReply(int socket, steadyClock::time_point deadline, decoderProtocol::reply& answer, std::string& reason,
                      int* pixels, int cancelSignal, const processorWatch* cpu)
{
    int unexpected = 0;
    int ignored = -1;
    int* const slot = pixels ? pixels : &ignored;
    received got = receiveAll(socket, &answer, sizeof answer, deadline, cancelSignal, slot, 1, unexpected, cpu);
    if (ignored >= 0)
        close(ignored);
    if (got == received::complete &&
        (answer.magic != decoderProtocol::magic || answer.reasonBytes > decoderProtocol::maxReasonBytes))
        got = received::closed;
    if (got == received::complete) {
        reason.resize(answer.reasonBytes);
        got = receiveAll(socket, reason.data(), reason.size(), deadline, cancelSignal, nullptr, 0, unexpected, cpu);
    }
    // Whatever else came along was closed as it came; its sender is not to
    // be believed.
    return got == received::complete && unexpected > 0 ? received::closed : got;
}

bool sendGreeting(int socket, std::uint32_t layers)
{
    const decoderGreeting::greeting ready{decoderGreeting::magic, layers};
    return writeAll(socket, &ready, sizeof ready);
}

bool receiveRequest(int socket, decoderProtocol::request& asked, int& picture, int* answerBuffer)
{
    int passed[2] = {-1, -1};
    int unexpected = 0;
    ssize_t got;
    do
        got = receivePart(socket, &asked, sizeof asked, passed, 2, unexpected);
    while (got < 0 && errno == EINTR);
    picture = passed[0];
    if (answerBuffer)
        *answerBuffer = passed[1];
    else if (passed[1] >= 0)
        close(passed[1]);
    // The descriptors come with the first byte; the rest follows plainly.
    const bool received =
        got > 0 && readAll(socket, reinterpret_cast<char*>(&asked) + got, sizeof asked - std::size_t(got));
    return received && asked.magic == decoderProtocol::magic && asked.pathBytes == 0 && picture >= 0;
}

bool sendReply(int socket, decoderProtocol::reply& answer, const std::string& reason, int pixels)
{
    answer.magic = decoderProtocol::magic;
    answer.reasonBytes = std::uint32_t(std::min<std::size_t>(reason.size(), decoderProtocol::maxReasonBytes));
    return sendWithDescriptor(socket, &answer, sizeof answer, pixels) &&
           writeAll(socket, reason.data(), answer.reasonBytes);
}

} // namespace decoderFraming
