// SPDX-License-Identifier: GPL-3.0-or-later
// Descriptors handed across the decoder socket (SCM_RIGHTS): the picture's
// open file and the memfd for the answer to the decoder, so that no path
// crosses and the decoder needs no file system and makes no memory of its
// own to answer in, and that memfd back.
#pragma once

#include <cstddef>
#include <sys/types.h>

// Sends all `size` bytes, with the `count` descriptors of `fds` (those that
// are not -1) passed along with the first.
[[nodiscard]] bool sendWithDescriptors(int socket, const void* data, std::size_t size, const int* fds, int count);
[[nodiscard]] inline bool sendWithDescriptor(int socket, const void* data, std::size_t size, int fd)
{
    return sendWithDescriptors(socket, data, size, &fd, 1);
}

// One receive of up to `size` bytes, as recvmsg returns it. The descriptors
// that came with them fill the slots of `passed` (`wanted` of them) that are
// still -1, in order; every other one is closed and counted in `unexpected`,
// as are any the kernel dropped for want of room.
ssize_t receivePart(int socket, void* data, std::size_t size, int* passed, int wanted, int& unexpected);
