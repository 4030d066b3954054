// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the toolkit glue that need the toolkit's base (strings, log, image
// handlers) but no display.

#include "image/pictureHandlers.h"
#include "testProcessGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <wx/image.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    runUnderTestGuard(argc, argv, TESSARINE_TEST_TIME_LIMIT);
    testing::InitGoogleTest(&argc, argv);
    // The decoders of this build.
    setenv("TESSARINE_DECODER", TESSARINE_DECODER_PATH, 0);
    setenv("TESSARINE_GRID_DECODER", TESSARINE_GRID_DECODER_PATH, 0);
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    addPictureHandlers();
    return RUN_ALL_TESTS();
}
