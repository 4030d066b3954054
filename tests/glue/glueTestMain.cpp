// Tests of the toolkit glue that need the toolkit's base (strings, log, image
// handlers) but no display.

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    wxInitAllImageHandlers();
    return RUN_ALL_TESTS();
}
