// SPDX-License-Identifier: GPL-3.0-or-later
// The plain values a conversion takes besides its output: the cutoffs, the
// pixels and the two character ramps.
#pragma once

#include <string>
#include <vector>

// The three intensity cutoffs on the slider's scale 0..256.
struct cutoffSet {
    int lower = 0;
    int median = 100;
    int upper = 256;
};

// A read-only view of RGB pixels, three bytes per pixel, rows top to bottom.
// A null `rgb` stands for a missing picture: every pixel reads as black.
struct pixelGrid {
    int width = 0;
    int height = 0;
    const unsigned char* rgb = nullptr;
};

// A ramp: one entry per character, each holding that character's UTF-8 bytes.
using rampText = std::vector<std::string>;
