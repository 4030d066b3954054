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

// Starts the viewer asynchronously. No command (key absent): the desktop's
// default application or browser; a command of blanks only: nothing.
void launchViewer(const std::optional<wxString>& command, const wxString& path, viewerKind kind);
