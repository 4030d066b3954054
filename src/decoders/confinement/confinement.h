// SPDX-License-Identifier: GPL-3.0-or-later
// The second stage of a decoder's confinement, entered by the decoder itself
// once its libraries are loaded and its handlers registered, before it reads
// the first byte of a picture. The first stage (namespaces, limits, a
// read-only file system for loading) is the loader's, set before exec.
#pragma once

#include <cstdint>

// Drops every capability, narrows Landlock to no file system at all and
// installs the system-call allow-list. Returns the layers entered
// (decoderGreeting's); a layer the kernel lacks is left out.
std::uint32_t enterDecoderConfinement();
