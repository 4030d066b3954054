// SPDX-License-Identifier: GPL-3.0-or-later
// The loader's failures in words, for the front ends to log or print.
#pragma once

#include "loader/loadStatus.h"

#include <wx/string.h>

// One readable sentence for a failed load, naming the file.
wxString describeLoadFailure(const pixelLoad& result, const wxString& name);

// The layers of confinement the decoders run under on this machine, for
// people: "decoders confined by: seccomp, landlock, namespaces".
wxString describeDecoderConfinement();
