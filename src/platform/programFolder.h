// SPDX-License-Identifier: GPL-3.0-or-later
// Where the running program is, and which programs beside it may run: the
// programs find their decoders and installed files from their own folder.
#pragma once

#include <string>

// The folder of the running program's file, links followed, as bytes; empty
// when the system does not say. Installed files are found from it.
std::string runningProgramFolder();

// Whether `path` is a regular file this process may execute.
bool isExecutableFile(const std::string& path);
