// SPDX-License-Identifier: GPL-3.0-or-later
// The windows of one process on the display, found through the window
// property that names their process. Another client's windows may vanish
// while they are looked at; that is no error here (a search of the whole
// display by title, as xdotool makes it, fails outright when one does).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The viewable top-level windows of `process` whose title starts with
// `titleStart`, on the display named by DISPLAY. Empty when there is none or
// the display cannot be opened.
std::vector<unsigned long> windowsOfProcess(pid_t process, const std::string& titleStart);
