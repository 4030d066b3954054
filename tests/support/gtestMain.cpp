// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the test programs that need nothing set up but the guard.
#include "testProcessGuard.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    runUnderTestGuard(argc, argv, TESSARINE_TEST_TIME_LIMIT);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
