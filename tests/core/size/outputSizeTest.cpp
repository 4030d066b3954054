// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/size/outputSize.h"

#include "core/size/numberText.h"

#include <gtest/gtest.h>

namespace {

// An empty width or height means the user gave none; an empty terminal means the art goes to a
// file or a pipe. expectedWidth is in characters and expectedRows in lines.
struct sizeCase {
    const char* name;
    std::optional<long> width, height;
    std::optional<terminalArea> terminal;
    int pictureWidth, pictureHeight;
    long expectedWidth, expectedRows;
};

// Named empty values keep the case table readable.
const std::optional<long> none;
const std::optional<terminalArea> noTerminal;

TEST(outputSize, sizeRules)
{
    // Without a terminal the width defaults to 60 and the rows are the truncated load height: 7 ×
    // 10 gives 85.714283, so 85, and 10000 × 1 gives 0. On a terminal the rows stop one short of
    // its lines, yet a terminal of one line still gets one row.
    const sizeCase cases[] = {
        // Into a file or a pipe: the dialog's width and height.
        {"fileDefault", none, none, noTerminal, 640, 480, 60, 45},
        {"fileDefaultSinglePrecisionFactor", none, none, noTerminal, 7, 10, 60, 85},
        {"fileDefaultWidePicture", none, none, noTerminal, 10000, 1, 60, 0},
        // One size given: the other keeps the proportions.
        {"widthOnly", 100L, none, noTerminal, 640, 480, 100, 75},
        {"widthOnlyOnTerminalMayExceedIt", 100L, none, terminalArea{80, 24}, 640, 480, 100, 75},
        {"heightOnly", none, 30L, noTerminal, 640, 480, 40, 30},
        {"heightOnlyRoundsHalfUp", none, 85L, noTerminal, 7, 10, 60, 85},
        {"heightOnlyRoundsDown", none, 50L, terminalArea{80, 24}, 640, 480, 67, 50},
        {"heightOnlyKeepsOneCharacter", none, 10L, noTerminal, 1, 1000, 1, 10},
        {"heightZero", none, 0L, noTerminal, 640, 480, 0, 0},
        // Both: exactly those, wherever the art goes.
        {"both", 7L, 9L, terminalArea{80, 24}, 640, 480, 7, 9},
        {"bothZero", 0L, 0L, noTerminal, 640, 480, 0, 0},
        // Nothing given, on a terminal: the widest art that fits, keeping the
        // last line for the prompt.
        {"terminalLandscapeLimitedByLines", none, none, terminalArea{80, 24}, 640, 480, 31, 23},
        {"terminalPortrait", none, none, terminalArea{80, 24}, 300, 400, 18, 23},
        {"terminalWidePictureTakesTheWidth", none, none, terminalArea{80, 24}, 1000, 100, 40, 4},
        {"terminalOddColumns", none, none, terminalArea{81, 100}, 640, 480, 40, 30},
        {"terminalVeryWidePictureKeepsOneLine", none, none, terminalArea{80, 24}, 10000, 1, 40, 1},
        {"terminalVeryTallPictureKeepsOneCharacter", none, none, terminalArea{80, 24}, 1, 10000, 1, 23},
        {"terminalOfOneLine", none, none, terminalArea{80, 1}, 640, 480, 2, 1},
        {"terminalOfOneColumn", none, none, terminalArea{1, 24}, 640, 480, 1, 1},
        {"terminalLargerThanNeeded", none, none, terminalArea{400, 300}, 640, 480, 200, 150},
    };
    for (const sizeCase& c : cases) {
        // Width and height are each optional in the request; the picture's pixel sides only set
        // the proportions.
        const artSize size = chooseArtSize(sizeRequest{c.width, c.height, c.terminal}, c.pictureWidth, c.pictureHeight);
        EXPECT_EQ(size.width, c.expectedWidth) << c.name;
        EXPECT_EQ(size.rows, c.expectedRows) << c.name;
    }
}

// The fitted art is the widest whose lines and height fit: one character
// more would not.
TEST(outputSize, terminalFitIsTheWidestThatFits)
{
    const int pictures[][2] = {{640, 480}, {300, 400}, {7, 10}, {1920, 1080}, {333, 1000}, {1000, 333}};
    // Includes an odd column count and a small terminal, so both limits get to bind.
    const terminalArea terminals[] = {{80, 24}, {120, 40}, {200, 50}, {43, 17}};
    for (const auto& picture : pictures)
        for (const terminalArea& terminal : terminals) {
            const artSize size = chooseArtSize(sizeRequest{none, none, terminal}, picture[0], picture[1]);
            // Each character takes two terminal columns here, so the width in characters may be at
            // most half of them.
            EXPECT_LE(2 * size.width, terminal.columns);
            // The last line stays free for the prompt.
            EXPECT_LE(size.rows, terminal.lines - 1);
            // The rows must be exactly what the width gives, not just a value that fits.
            EXPECT_EQ(size.rows, heightLinesFor(size.width, picture[0], picture[1]));
            const long wider = size.width + 1;
            // One character more must break one of the two limits; otherwise a wider art would
            // have fitted.
            EXPECT_TRUE(2 * wider > terminal.columns ||
                        heightLinesFor(wider, picture[0], picture[1]) > terminal.lines - 1)
                << picture[0] << " x " << picture[1] << " on " << terminal.columns << " x " << terminal.lines;
        }
}

} // namespace
