// SPDX-License-Identifier: GPL-3.0-or-later
// How a test names a load's status when an expectation fails.
#pragma once

#include "loader/pixelLoader.h"

#include <ostream>

inline void PrintTo(const loadStatus& status, std::ostream* out)
{
    if (const std::optional<loaderCase> seen = status.loaderSaw())
        *out << "the loader's case " << int(*seen);
    else
        *out << "the decoder's verdict " << int(*status.decoderSaid());
}
