// SPDX-License-Identifier: GPL-3.0-or-later
// The first message on a decoder's socket: the decoder says it is running
// and confined, before it reads any picture. A decoder that goes before
// saying so could not start, whatever picture was waiting for it.
#pragma once

#include <cstdint>

namespace decoderGreeting {

constexpr std::uint32_t magic = 0x52454144; // "READ(Y)"

// The layers of confinement a decoder runs under: set by the loader when it
// starts the process, or entered by the decoder itself.
enum layer : std::uint32_t {
    seccomp = 1 << 0,    // an allow-list of system calls (the decoder)
    landlock = 1 << 1,   // no file system at all (the decoder; read-only for loading before that)
    namespaces = 1 << 2, // its own user, network, PID, IPC and mount namespaces (the loader)
};

struct greeting {
    std::uint32_t magic;
    std::uint32_t layers; // those the decoder entered itself, for a trace of the exchange
};

} // namespace decoderGreeting
