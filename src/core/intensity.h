// The two brightness measures of a pixel. Both are pinned to an exact
// floating-point evaluation (products exact, sums kept with a 64-bit
// significand), because the weights 0.29 / 0.6 / 0.11 as doubles do not add up
// to 1 and many colours sit right next to a whole number.
#pragma once

// Used for every black and white test: red 0.29, blue 0.6, green 0.11.
int thresholdIntensity(int red, int green, int blue);

// Used for the position on a character ramp: red 0.29, green 0.6, blue 0.11.
int rampIntensity(int red, int green, int blue);
