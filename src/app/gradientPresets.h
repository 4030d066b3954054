// SPDX-License-Identifier: GPL-3.0-or-later
// The ramp presets shipped with the programs: gradient files named NAME.grd
// in the gradient folder of the installation.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

struct gradientPreset {
    wxString name; // the file name without .grd
    wxString path;
};

// The folders searched, in order: share/tessarine/gradients beside the
// running program's folder (where an installation puts them, and where the
// build copies them), then the folder the build was configured to install
// them to.
std::vector<std::string> gradientFolders();

// Every preset found, sorted by name; of two presets of one name the one in
// the earlier folder counts.
std::vector<gradientPreset> listGradientPresets();

// The file of the preset named `name`, or an empty string when there is none.
wxString findGradientPreset(const wxString& name);
