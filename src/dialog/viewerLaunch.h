// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the viewer of a new output file, without a shell.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>
#include <optional>

enum class viewerKind { textEditor, webBrowser };

// The argument vector: the command split into words as a shell would (quotes
// respected), then the path as one more argument.
wxArrayString viewerArguments(const wxString& command, const wxString& path);

// How many viewers this process has started so far; a caller (a test) can
// tell at once whether an action started one.
std::size_t viewersStarted();

// The art viewer for text files when config.ini names none: $TESSARINE_VIEWER,
// else tessarine-view beside the running program.
wxString artViewerPath();

// A viewer that ends with a failure this soon after its start (an opener
// that found no application, say) is reported; one that ends later was seen.
constexpr long quickFailureMs = 5000;

// Starts the viewer asynchronously. No command (key absent): the art viewer
// for text, the desktop's default browser for a page; a command of blanks
// only: nothing. A viewer that cannot be started, or that fails within
// quickFailureMs, is reported through the log, naming the file.
void launchViewer(const std::optional<wxString>& command, const wxString& path, viewerKind kind);
