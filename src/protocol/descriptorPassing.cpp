#include "protocol/descriptorPassing.h"

#include "platform/descriptorIo.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

bool sendWithDescriptor(int socket, const void* data, std::size_t size, int fd)
{
    iovec part{const_cast<void*>(data), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    }
    ssize_t sent;
    do
        sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent <= 0)
        return false;
    // The descriptor went with the first byte; the rest follows plainly.
    return writeAll(socket, static_cast<const char*>(data) + sent, size - std::size_t(sent));
}

ssize_t receivePart(int socket, void* data, std::size_t size, int& passed)
{
    iovec part{data, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); got > 0 && header; header = CMSG_NXTHDR(&message, header))
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            int descriptor;
            std::memcpy(&descriptor, CMSG_DATA(header), sizeof descriptor);
            if (passed < 0)
                passed = descriptor;
            else
                close(descriptor);
        }
    return got;
}

bool receiveWithDescriptor(int socket, void* data, std::size_t size, int& passed)
{
    passed = -1;
    ssize_t got;
    do
        got = receivePart(socket, data, size, passed);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return false;
    // A descriptor comes with the first byte; the rest follows plainly.
    return readAll(socket, static_cast<char*>(data) + got, size - std::size_t(got));
}
