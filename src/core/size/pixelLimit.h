// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel limit a picture is held to unless the settings or the command
// line choose another: the loader refuses larger pictures before decoding
// them, and the settings word it when "MaxPixels" is unusable.
#pragma once

#include <cstdint>

// 16384 x 16384: room for any camera or scanner picture, far below what would
// exhaust an ordinary machine.
constexpr std::uint64_t defaultMaxPixels = std::uint64_t(16384) * 16384;
