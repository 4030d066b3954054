// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/descriptorPassing.h"

#include "platform/descriptorIo.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Room for more descriptors than any message carries, so that a peer that
// sends extra ones has them counted rather than silently dropped.
constexpr int descriptorRoom = 8;

// Takes one received descriptor: into the first free slot, else closed and
// counted.
void takeDescriptor(int descriptor, int* passed, int wanted, int& unexpected)
{
    for (int slot = 0; slot < wanted; ++slot)
        if (passed[slot] < 0) {
            passed[slot] = descriptor;
            return;
        }
    close(descriptor);
    ++unexpected;
}

} // namespace

bool sendWithDescriptors(int socket, const void* data, std::size_t size, const int* fds, int count)
{
    iovec part{const_cast<void*>(data), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * descriptorRoom)] = {};
    int sending[descriptorRoom];
    int sendingCount = 0;
    for (int i = 0; i < count && sendingCount < descriptorRoom; ++i)
        if (fds[i] >= 0)
            sending[sendingCount++] = fds[i];
    if (sendingCount > 0) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * std::size_t(sendingCount));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * std::size_t(sendingCount));
        std::memcpy(CMSG_DATA(header), sending, sizeof(int) * std::size_t(sendingCount));
    }
    ssize_t sent;
    do
        sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent <= 0)
        return false;
    // The descriptors went with the first byte; the rest follows plainly.
    return writeAll(socket, static_cast<const char*>(data) + sent, size - std::size_t(sent));
}

ssize_t receivePart(int socket, void* data, std::size_t size, int* passed, int wanted, int& unexpected)
{
    iovec part{data, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * descriptorRoom)];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    if (got < 0)
        return got;
    // Descriptors that did not fit were closed by the kernel: still a peer
    // that sent what it should not have.
    if (message.msg_flags & MSG_CTRUNC)
        ++unexpected;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int descriptor;
            std::memcpy(&descriptor, CMSG_DATA(header) + i * sizeof(int), sizeof descriptor);
            takeDescriptor(descriptor, passed, wanted, unexpected);
        }
    }
    return got;
}
