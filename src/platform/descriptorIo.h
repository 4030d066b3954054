// SPDX-License-Identifier: GPL-3.0-or-later
// File descriptors without the usual loops: owning one, and writing or
// reading a whole block through the interruptions and short transfers that
// pipes, sockets and signals bring.
#pragma once

#include <cstddef>
#include <cstdint>

// Closes its descriptor when it goes; -1 owns nothing.
class ownedDescriptor {
public:
    ownedDescriptor() = default;
    explicit ownedDescriptor(int fd) : descriptor(fd) {}
    ~ownedDescriptor();
    ownedDescriptor(const ownedDescriptor&) = delete;
    ownedDescriptor& operator=(const ownedDescriptor&) = delete;

    int get() const { return descriptor; }
    // For calls that hand a descriptor back through a pointer.
    int* address() { return &descriptor; }

private:
    int descriptor = -1;
};

// Writes all `size` bytes. On failure errno says why (EIO for a write that
// made no progress).
[[nodiscard]] bool writeAll(int fd, const void* data, std::size_t size);

// Reads exactly `size` bytes; false at an error or an end before that.
[[nodiscard]] bool readAll(int fd, void* data, std::size_t size);

// Up to `size` bytes at `offset` of a file, leaving its position alone;
// fewer only at the end of the file or an error. Returns how many.
[[nodiscard]] std::uint64_t readUpToAt(int fd, void* data, std::uint64_t size, std::uint64_t offset);

// Exactly `size` bytes at `offset`; false at an error or an end before that.
[[nodiscard]] bool readAllAt(int fd, void* data, std::uint64_t size, std::uint64_t offset);
