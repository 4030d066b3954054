#include "protocol/decoderFraming.h"

#include "platform/descriptorIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace decoderFraming {

namespace {

// Waits until the socket can be read or the deadline passes.
bool waitReadable(int fd, steadyClock::time_point deadline)
{
    for (;;) {
        // Rounded up: a deadline less than a millisecond away has not passed,
        // and the caller tells a timeout from a closed channel by the clock.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steadyClock::now()).count();
        if (left <= 0)
            return false;
        pollfd watch{fd, POLLIN, 0};
        const int ready = poll(&watch, 1, int(std::min<long long>(left, 1000 * 1000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool sendAll(int fd, const void* data, std::size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = send(fd, at, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += sent;
        size -= std::size_t(sent);
    }
    return true;
}

// Reads exactly `size` bytes; the first read may carry a descriptor, which is
// stored in *passed (closed by the caller).
received receiveAll(int fd, void* data, std::size_t size, steadyClock::time_point deadline, int* passed)
{
    char* at = static_cast<char*>(data);
    while (size > 0) {
        if (!waitReadable(fd, deadline))
            return steadyClock::now() >= deadline ? received::timedOut : received::closed;
        iovec part{at, size};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return received::closed;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
                int descriptor;
                std::memcpy(&descriptor, CMSG_DATA(header), sizeof descriptor);
                if (passed && *passed < 0)
                    *passed = descriptor;
                else
                    close(descriptor);
            }
        at += got;
        size -= std::size_t(got);
    }
    return received::complete;
}

} // namespace

bool sendRequest(int socket, decoderProtocol::request& asked, const std::string& path)
{
    asked.magic = decoderProtocol::magic;
    asked.pathBytes = std::uint32_t(path.size());
    return sendAll(socket, &asked, sizeof asked) && sendAll(socket, path.data(), path.size());
}

received receiveReply(int socket, steadyClock::time_point deadline, decoderProtocol::reply& answer,
                      std::string& reason, int* pixels)
{
    received got = receiveAll(socket, &answer, sizeof answer, deadline, pixels);
    if (got == received::complete &&
        (answer.magic != decoderProtocol::magic || answer.reasonBytes > decoderProtocol::maxReasonBytes))
        got = received::closed;
    if (got == received::complete) {
        reason.resize(answer.reasonBytes);
        got = receiveAll(socket, reason.data(), reason.size(), deadline, nullptr);
    }
    return got;
}

bool receiveRequest(int socket, decoderProtocol::request& asked, std::string& path)
{
    if (!readAll(socket, &asked, sizeof asked) || asked.magic != decoderProtocol::magic ||
        asked.pathBytes > decoderProtocol::maxPathBytes)
        return false;
    path.assign(asked.pathBytes, '\0');
    return readAll(socket, path.data(), path.size()) && path.find('\0') == std::string::npos;
}

bool sendReply(int socket, decoderProtocol::reply& answer, const std::string& reason, int pixels)
{
    answer.magic = decoderProtocol::magic;
    answer.reasonBytes = std::uint32_t(std::min<std::size_t>(reason.size(), decoderProtocol::maxReasonBytes));
    iovec part{&answer, sizeof answer};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (pixels >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &pixels, sizeof pixels);
    }
    ssize_t sent;
    do
        sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent <= 0)
        return false;
    // The descriptor went with the first byte; the rest of the header follows.
    return writeAll(socket, reinterpret_cast<const char*>(&answer) + sent, sizeof answer - std::size_t(sent)) &&
           writeAll(socket, reason.data(), answer.reasonBytes);
}

} // namespace decoderFraming
