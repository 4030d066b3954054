// The system calls a decoder may make once it reads pictures.
#pragma once

// Installs the allow-list (seccomp-BPF) on this process: any other call kills
// it. False when the kernel has no seccomp filters.
bool installSystemCallPolicy();
