// SPDX-License-Identifier: GPL-3.0-or-later
// Every test program starts under a guard of its own, so that what a test
// leaves behind cannot outlive it or stall the runner:
//
// - the guard is the parent of the test program and adopts every process the
//   program starts, however it detaches (a child subreaper); when the program
//   ends, passing, failing or crashing, the guard ends all of them, so none
//   keeps the runner's output pipe open;
// - the program and everything it starts get a scratch folder of their own as
//   TMPDIR, which the guard removes afterwards;
// - the program runs with a time limit (set by the build a little below the
//   runner's own), after which the guard ends it and still cleans up;
// - the program runs with a memory limit, so a runaway test fails alone
//   instead of starving the machine;
// - the signals a test sends itself or its children (SIGINT, SIGQUIT, SIGHUP)
//   act as they do by default, also when the suite was started from a
//   background job, which ignores them.
#pragma once

#include <string>

// Call first in main. In the guard it does not return: it runs the program
// again as its child and exits as that child did. In the child it returns.
// TESSARINE_TEST_TIME_LIMIT in the environment, in seconds, stands in for
// `timeLimitSeconds` (0: none).
void runUnderTestGuard(int argc, char** argv, unsigned timeLimitSeconds);

// The folder a test makes its scratch folders in: TMPDIR, else /tmp.
const char* scratchRoot();

// A pattern for mkdtemp/mkstemp in scratchRoot(): "<root>/<name>XXXXXX".
std::string scratchPattern(const char* name);
