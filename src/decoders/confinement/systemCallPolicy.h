// SPDX-License-Identifier: GPL-3.0-or-later
// The system calls a decoder may make once it reads pictures.
#pragma once

// Installs the allow-list (seccomp-BPF) on this process: any other call kills
// it. False when the kernel has no seccomp filters. `filesConfined`: Landlock
// already limits what the process can read to the fonts, so it may open files
// to read (the fonts for the text of an SVG); without Landlock no file opens.
bool installSystemCallPolicy(bool filesConfined);
