// Descriptors handed across the decoder socket (SCM_RIGHTS): the picture's
// open file to the decoder, so that no path crosses and the decoder needs no
// file system, and the pixels' memfd back.
#pragma once

#include <cstddef>
#include <sys/types.h>

// Sends all `size` bytes, with `fd` (unless -1) passed along with the first.
[[nodiscard]] bool sendWithDescriptor(int socket, const void* data, std::size_t size, int fd);

// Receives exactly `size` bytes, waiting as long as it takes. A descriptor
// that came with them is stored in `passed` (close-on-exec, owned by the
// caller); any further ones are closed. False at an error or an end first.
[[nodiscard]] bool receiveWithDescriptor(int socket, void* data, std::size_t size, int& passed);

// One receive of up to `size` bytes, as recvmsg returns it. A descriptor that
// came with them is stored in `passed` when that is -1, else closed, as any
// further ones are.
ssize_t receivePart(int socket, void* data, std::size_t size, int& passed);
