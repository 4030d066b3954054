// SPDX-License-Identifier: GPL-3.0-or-later
// The first stage of a decoder's confinement, set by the loader when it
// starts the process, so that it holds for whatever program is started there:
// only the socket and the standard streams open, a cleared environment,
// address-space and processor-time limits it cannot lift, its own
// namespaces, death with the loader, a read-only file system of what loading
// a program needs, and a system-call filter against sockets, memory of its
// own beyond the limit and processes of its own. The
// decoder enters the second stage itself (decoders/confinement).
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

struct confinedStart {
    pid_t process = -1;
    int error = 0; // errno when no process runs
};

// Starts `program` with `socket` as its descriptor 3, under an address-space
// limit of `memoryBytes` and a hard limit of `cpuSeconds` of processor time
// for its whole life (none for 0); standard error goes to /dev/null unless
// `keepStandardError`.
confinedStart startConfinedDecoder(const std::string& program, int socket, std::uint64_t memoryBytes,
                                   std::uint32_t cpuSeconds, bool keepStandardError);

// The layers this kernel lets the loader and the decoders set, as
// decoderGreeting's layers.
std::uint32_t availableConfinement();
