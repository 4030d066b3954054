// SPDX-License-Identifier: GPL-3.0-or-later
// The processes a test started, found by parentage and never by searching the
// machine for a name: a process left by another test, another run or another
// suite on the same machine is not the test's.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The living children of `parent` (zombies left out).
std::vector<pid_t> livingChildrenOf(pid_t parent);

// The short name the kernel keeps for a process; empty once it is gone.
std::string processName(pid_t process);

// The living descendants of this process (zombies left out), children first.
std::vector<pid_t> ownDescendants();

// Those of them that run `program` (compared after resolving links).
std::vector<pid_t> ownDescendantsRunning(const std::string& program);

// How many descriptors this process holds open now (the one reading
// /proc/self/fd and the dot entries included, so compare counts only).
int openDescriptorCount();

// Ends the process and everything below it: SIGTERM, then SIGKILL to what is
// still there after `graceMs`. Reaping is left to their parents (the toolkit
// watches the children it started).
void endProcessTree(pid_t process, int graceMs = 2000);
