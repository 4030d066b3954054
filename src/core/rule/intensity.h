// SPDX-License-Identifier: GPL-3.0-or-later
// The two brightness measures of a pixel, for callers outside the writers.
// Their definition is written out in cellRule.h (an exact evaluation in the
// x87 extended format); these run the tuned form of kernels/intensityKernel.h.
#pragma once

// Used for every black and white test: red 0.29, blue 0.6, green 0.11.
int thresholdIntensity(int red, int green, int blue);

// Used for the position on a character ramp: red 0.29, green 0.6, blue 0.11.
int rampIntensity(int red, int green, int blue);
