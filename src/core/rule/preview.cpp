// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/preview.h"

#include "core/rule/kernels/intensityKernel.h"

void filterPreview(unsigned char* rgb, std::size_t pixelCount, const cutoffSet& cutoffs)
{
    // Each test measures the pixel as the one before it left it; while the
    // cutoffs are in order a changed pixel is never changed again, but out of
    // order they may be, and the preview shows exactly that.
    for (unsigned char* p = rgb; p != rgb + pixelCount * 3; p += 3) {
        if (kernels::thresholdIntensityTuned(p[0], p[1], p[2]) < cutoffs.lower)
            p[0] = p[1] = p[2] = 0;
        if (kernels::thresholdIntensityTuned(p[0], p[1], p[2]) > cutoffs.upper)
            p[0] = p[1] = p[2] = 255;
        if (kernels::thresholdIntensityTuned(p[0], p[1], p[2]) == cutoffs.median) {
            p[0] = static_cast<unsigned char>(255 - p[0]);
            p[1] = static_cast<unsigned char>(255 - p[1]);
            p[2] = static_cast<unsigned char>(255 - p[2]);
        }
    }
}
