// SPDX-License-Identifier: GPL-3.0-or-later
// Landlock, the kernel's sandbox that an ordinary process can put itself in:
// which files it may still reach, and whether it may make TCP connections,
// signal or reach abstract sockets outside its sandbox. Each layer the kernel
// lacks is left out, never an error. Safe to call between a fork and an exec:
// nothing here allocates.
#pragma once

namespace landlock {

// The Landlock ABI version this kernel offers, 0 when it has none.
int abiVersion();

// From here on (and across exec) this process reads only beneath the paths in
// `readable` (and may execute what is there), writes nowhere, makes and takes
// no TCP connections, and signals or reaches abstract sockets only inside its
// own sandbox. A path that cannot be opened is left out. Needs
// PR_SET_NO_NEW_PRIVS. False when the kernel has no Landlock.
[[nodiscard]] bool restrictToReading(const char* const* readable, int count);

} // namespace landlock
