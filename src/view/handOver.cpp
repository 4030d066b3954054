// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over between two viewers of one file, over a Unix socket in the
// abstract namespace.
#include "view/handOver.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char request[] = "show\n";
const char answer[] = "ok\n";
constexpr int answerWaitMs = 5000;

// FNV-1a: stable across builds and machines, which std::hash is not.
std::uint64_t hashOf(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

socklen_t addressOf(const std::string& name, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length); // a leading NUL: the abstract namespace
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Abstract names have no owner: anyone may take one first. So each side
// takes the other for a viewer of this user's only when the kernel says so,
// the listener of the connecting side as well as the other way round.
bool fromSameUser(int connection)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Whether the next `length` bytes on `connection`, each awaited for at most
// `waitMs`, are `expected`.
bool receivesExactly(int connection, const char* expected, std::size_t length, int waitMs)
{
    std::string got;
    while (got.size() < length) {
        pollfd ready{connection, POLLIN, 0};
        if (poll(&ready, 1, waitMs) <= 0)
            return false;
        char buffer[16];
        const ssize_t count = read(connection, buffer, std::min(sizeof buffer, length - got.size()));
        if (count <= 0)
            return false;
        got.append(buffer, std::size_t(count));
    }
    return got == std::string_view(expected, length);
}

} // namespace

std::string handOverName(uid_t user, std::string_view canonicalPath)
{
    char name[64];
    std::snprintf(name, sizeof name, "tessarine-view-%u-%016llx", unsigned(user),
                  static_cast<unsigned long long>(hashOf(canonicalPath)));
    return name;
}

std::string canonicalPathOf(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string canonical = resolved;
    std::free(resolved);
    return canonical;
}

handOverListener::~handOverListener()
{
    if (socketDescriptor >= 0)
        close(socketDescriptor);
}

bool handOverListener::listen(const std::string& name)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    sockaddr_un address;
    const socklen_t length = addressOf(name, address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    socketDescriptor = fd;
    return true;
}

bool handOverListener::takeRequest()
{
    const int connection = accept4(socketDescriptor, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
        return false;
    // The request is a few bytes sent at once; a peer that sends nothing is
    // not waited for long, so that the window never stalls.
    const bool accepted = fromSameUser(connection) && receivesExactly(connection, request, sizeof request - 1, 1000);
    if (accepted)
        (void)!write(connection, answer, sizeof answer - 1);
    close(connection);
    return accepted;
}

bool handOverTo(const std::string& name)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address;
    const socklen_t length = addressOf(name, address);
    const bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && fromSameUser(fd) &&
                          write(fd, request, sizeof request - 1) == ssize_t(sizeof request - 1) &&
                          receivesExactly(fd, answer, sizeof answer - 1, answerWaitMs);
    close(fd);
    return answered;
}
