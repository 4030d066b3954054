// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/descriptorIo.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

ownedDescriptor::~ownedDescriptor()
{
    if (descriptor >= 0)
        close(descriptor);
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = write(fd, at, size);
        // A signal that interrupts the write before any byte goes out is not a failure; the same
        // chunk is tried again.
        if (done < 0 && errno == EINTR)
            continue;
        // A write that reports zero bytes would otherwise loop forever; EIO gives the caller a
        // reason in errno.
        if (done == 0)
            errno = EIO;
        if (done <= 0)
            return false;
        at += done;
        // A short write (a full pipe, say) moves on to the bytes still unwritten.
        size -= std::size_t(done);
    }
    return true;
}

bool readAll(int fd, void* data, std::size_t size)
{
    char* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, at, size);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the end came before `size` bytes; whatever was read stays in `data`.
        if (got <= 0)
            return false;
        at += got;
        size -= std::size_t(got);
    }
    return true;
}

std::uint64_t readUpToAt(int fd, void* data, std::uint64_t size, std::uint64_t offset)
{
    char* at = static_cast<char*>(data);
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t got =
            pread(fd, at + done, std::size_t(std::min<std::uint64_t>(size - done, 1 << 30)), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::uint64_t(got);
    }
    return done;
}

bool readAllAt(int fd, void* data, std::uint64_t size, std::uint64_t offset)
{
    // Any short count, from the end of the file or an error, fails.
    return readUpToAt(fd, data, size, offset) == size;
}
