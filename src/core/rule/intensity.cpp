// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/intensity.h"

#include "core/rule/kernels/intensityKernel.h"

namespace {

// The tuned measures index 256-entry tables; a stray value from a caller must
// not read past them.
int channel(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

} // namespace

int thresholdIntensity(int red, int green, int blue)
{
    return kernels::thresholdIntensityTuned(channel(red), channel(green), channel(blue));
}

int rampIntensity(int red, int green, int blue)
{
    return kernels::rampIntensityTuned(channel(red), channel(green), channel(blue));
}
