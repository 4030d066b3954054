// SPDX-License-Identifier: GPL-3.0-or-later
// tessarine-convert's command line: its options, the --help they make, and
// the parser's verdict.
#pragma once

#include <wx/cmdline.h>

#include <optional>
#include <string>
#include <vector>

enum exitCode { exitOk = 0, exitSomeFailed = 1, exitUsage = 2 };

// Gives the parser every option of the converter, its logo and examples.
void describeOptions(wxCmdLineParser& parser);

// The parser's verdict as an exit code, or nothing to go on; help goes to
// standard output, where it can be paged, and a command line that cannot be
// read gets one line of ours on standard error. `arguments` are those the
// parser was made from, the program's name first.
std::optional<int> parseCommandLine(wxCmdLineParser& parser, const std::vector<wxString>& arguments);

// The help, its lines at most `width` columns wide wherever a word allows.
std::string helpText(int width);

// Why a command line gives no picture, worded to go before "; --help shows
// how to use the converter": usually that none was given, but when the last
// argument, a file, became the value of the option before it, that this
// option's value is missing.
wxString noPictureComplaint(const std::vector<wxString>& arguments);
