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

// Waits until the socket can be read (complete), the deadline passes or the
// load is cancelled through `cancelSignal` (-1: it cannot be).
received waitReadable(int fd, steadyClock::time_point deadline, int cancelSignal)
{
    for (;;) {
        // Rounded up: a deadline less than a millisecond away has not passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steadyClock::now()).count();
        if (left <= 0)
            return received::timedOut;
        pollfd watch[2] = {{fd, POLLIN, 0}, {cancelSignal, POLLIN, 0}};
        const int ready = poll(watch, cancelSignal >= 0 ? 2 : 1, int(std::min<long long>(left, 1000 * 1000)));
        if (ready > 0)
            return watch[1].revents ? received::cancelled : received::complete;
        if (ready < 0 && errno != EINTR)
            return received::closed;
    }
}

// Reads exactly `size` bytes; the first read may carry a descriptor, which is
// stored in *passed (closed by the caller).
received receiveAll(int fd, void* data, std::size_t size, steadyClock::time_point deadline, int cancelSignal,
                    int* passed)
{
    char* at = static_cast<char*>(data);
    while (size > 0) {
        if (const received waited = waitReadable(fd, deadline, cancelSignal); waited != received::complete)
            return waited;
        int descriptor = -1;
        const ssize_t got = receivePart(fd, at, size, descriptor);
        if (descriptor >= 0 && passed && *passed < 0)
            *passed = descriptor;
        else if (descriptor >= 0)
            close(descriptor);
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
    const received got = receiveAll(socket, &hello, sizeof hello, deadline, cancelSignal, nullptr);
    return got == received::complete && hello.magic != decoderGreeting::magic ? received::broken : got;
}

bool sendRequest(int socket, decoderProtocol::request& asked, int picture)
{
    asked.magic = decoderProtocol::magic;
    asked.pathBytes = 0;
    return sendWithDescriptor(socket, &asked, sizeof asked, picture);
}

received receiveReply(int socket, steadyClock::time_point deadline, decoderProtocol::reply& answer,
                      std::string& reason, int* pixels, int cancelSignal)
{
    received got = receiveAll(socket, &answer, sizeof answer, deadline, cancelSignal, pixels);
    if (got == received::complete &&
        (answer.magic != decoderProtocol::magic || answer.reasonBytes > decoderProtocol::maxReasonBytes))
        got = received::closed;
    if (got == received::complete) {
        reason.resize(answer.reasonBytes);
        got = receiveAll(socket, reason.data(), reason.size(), deadline, cancelSignal, nullptr);
    }
    return got;
}

bool sendGreeting(int socket, std::uint32_t layers)
{
    const decoderGreeting::greeting ready{decoderGreeting::magic, layers};
    return writeAll(socket, &ready, sizeof ready);
}

bool receiveRequest(int socket, decoderProtocol::request& asked, int& picture)
{
    const bool received = receiveWithDescriptor(socket, &asked, sizeof asked, picture);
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
