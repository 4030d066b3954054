// SPDX-License-Identifier: GPL-3.0-or-later
// tessarine-convert's options read into the request for its pictures. Each
// reader reports an option it refuses through the log, naming it, and returns
// false.
#pragma once

#include "convert/convertJob.h"
#include "core/rule/conversionTypes.h"

#include <wx/cmdline.h>
#include <wx/string.h>

#include <vector>

// The background the art is shown on, or the terminal's to ask.
enum class pageChoice { dark, light, ask };

// A ramp and where it came from, for messages.
struct chosenRamp {
    wxString text;
    wxString source;
};

// Every option that shapes the pictures' art, read into `request`.
[[nodiscard]] bool readRequest(wxCmdLineParser& parser, commandRequest& request);

// The background the art is for: given by --page or --invert, else for the
// ramps as given when a ramp option chose them, else the terminal's to ask.
[[nodiscard]] bool readPage(wxCmdLineParser& parser, pageChoice& page);

// A ramp's characters as code points, for the fine style, which orders them
// by ink itself; a malformed byte is left out.
std::vector<char32_t> glyphsOf(const rampText& ramp);

// The processors this machine has: the pictures converted at once unless
// --jobs says.
long processorsAvailable();

// Whether the output names a folder: one that exists, or a name ending in '/'.
bool namesFolder(const wxString& output);

// Both ramps of a gradient file; a file that cannot be read is reported.
[[nodiscard]] bool readGradientFile(const wxString& path, wxString& light, wxString& dark);

// Turned around and swapped, the two ramps run from brightest to darkest
// across the median as well.
void invertRamps(rampText& light, rampText& dark);

// A line break would break the art's lines, and ESC or BEL would be obeyed by
// the terminal that shows the art: a ramp holding one is refused.
[[nodiscard]] bool freeOfControlCharacters(const chosenRamp& ramp);
