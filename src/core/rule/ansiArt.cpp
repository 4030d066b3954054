// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/ansiArt.h"

#include "core/rule/cellRule.h"

#include "core/rule/intensity.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

// SGR 0 clears every attribute; writeAnsiArt writes it after each line that set a colour, so the
// next line starts with no colour set.
const char* const colourReset = "\x1b[0m";

namespace {

struct rgbColour {
    int red, green, blue;
};

// xterm's default shades of the 16 basic colours.
constexpr std::array<rgbColour, 16> basicShades = {{
    {0, 0, 0},
    {205, 0, 0},
    {0, 205, 0},
    {205, 205, 0},
    {0, 0, 238},
    {205, 0, 205},
    {0, 205, 205},
    {229, 229, 229},
    {127, 127, 127},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {92, 92, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// The channel levels of the palette's 6 x 6 x 6 cube; entry 16 + 36r + 6g + b shows cubeLevels[r],
// cubeLevels[g], cubeLevels[b].
constexpr std::array<int, 6> cubeLevels = {0, 95, 135, 175, 215, 255};

// Unweighted squared RGB distance; for channels in 0..255 it is at most 3 x 255^2 = 195075, well
// inside int.
int squaredDistance(const rgbColour& a, const rgbColour& b)
{
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return dr * dr + dg * dg + db * db;
}

// Ties go to the lower step, since only a strictly smaller gap replaces best: 115 is 20 from 95
// and from 135, and gives step 1.
int nearestCubeStep(int value)
{
    int best = 0;
    for (int step = 1; step < 6; ++step)
        if (std::abs(cubeLevels[step] - value) < std::abs(cubeLevels[best] - value))
            best = step;
    return best;
}

// The nearest grey to a colour is the nearest to the mean of its channels.
int nearestGreyStep(const rgbColour& colour)
{
    const double mean = (colour.red + colour.green + colour.blue) / 3.0;
    // The greys are 8 + 10k for k in 0..23. A mean of 100 gives (92 / 10) + 0.5 = 9.7, so step 9
    // (grey 98); a mean of 255 gives 25, clamped to 23 (grey 238).
    const int step = int((mean - 8.0) / 10.0 + 0.5);
    return std::clamp(step, 0, 23);
}

} // namespace

// What the cell's colour becomes on the terminal; equal keys look alike.
std::uint32_t shownColourKey(int red, int green, int blue, colourDepth depth)
{
    const rgbColour colour{red, green, blue};
    switch (depth) {
    case colourDepth::basic16:
        return std::uint32_t(nearestBasicColour(colour.red, colour.green, colour.blue));
    case colourDepth::palette256:
        return std::uint32_t(nearestPaletteColour(colour.red, colour.green, colour.blue));
    case colourDepth::trueColour:
        break;
    }
    // Packed without masking, so this key is 0xRRGGBB only for channels in 0..255.
    return std::uint32_t(colour.red) << 16 | std::uint32_t(colour.green) << 8 | std::uint32_t(colour.blue);
}

namespace {

std::uint32_t colourKey(const rgbColour& colour, colourDepth depth)
{
    return shownColourKey(colour.red, colour.green, colour.blue, depth);
}

// Writes 0..999 without leading zeros: 205 gives "205", 7 gives "7".
void putNumber(bufferedWriter& writer, int value)
{
    if (value >= 100)
        writer.put(char('0' + value / 100));
    if (value >= 10)
        writer.put(char('0' + value / 10 % 10));
    writer.put(char('0' + value % 10));
}

} // namespace

void putColourEscape(bufferedWriter& writer, std::uint32_t key, colourDepth depth, colourLayer layer)
{
    const bool back = layer == colourLayer::background;
    writer.put("\x1b[");
    switch (depth) {
    case colourDepth::basic16:
        // Keys 0-7 map to 30-37 and 8-15 to 90-97; a background adds 10, so key 9 is 91 in front
        // and 101 behind.
        putNumber(writer, (key < 8 ? 30 + int(key) : 90 + int(key) - 8) + (back ? 10 : 0));
        break;
    case colourDepth::palette256:
        writer.put(back ? "48;5;" : "38;5;");
        putNumber(writer, int(key));
        break;
    case colourDepth::trueColour:
        writer.put(back ? "48;2;" : "38;2;");
        // Unpacks the 0xRRGGBB key that shownColourKey built for this depth.
        putNumber(writer, int(key >> 16));
        writer.put(';');
        putNumber(writer, int(key >> 8 & 0xFF));
        writer.put(';');
        putNumber(writer, int(key & 0xFF));
        break;
    }
    writer.put('m');
}

namespace {

void putForeground(bufferedWriter& writer, std::uint32_t key, colourDepth depth)
{
    putColourEscape(writer, key, depth, colourLayer::foreground);
}

// The pixel as the black and white tests leave it, under the cutoffs in
// force for its cell.
rgbColour testedColour(const unsigned char* pixel, const cutoffSet& cutoffs)
{
    rgbColour colour{pixel[0], pixel[1], pixel[2]};
    // The white test sees the result of the black test, so the two cutoffs are applied in this
    // order.
    if (thresholdIntensity(colour.red, colour.green, colour.blue) <= cutoffs.lower)
        colour = {0, 0, 0};
    if (thresholdIntensity(colour.red, colour.green, colour.blue) >= cutoffs.upper)
        colour = {255, 255, 255};
    return colour;
}

const std::string& characterOf(std::size_t index, bool onLight, const rampText& light, const rampText& dark)
{
    static const std::string nothing;
    const rampText& ramp = onLight ? light : dark;
    // An index past the chosen ramp's end writes nothing for the cell; the static empty string
    // keeps the returned reference valid.
    return index < ramp.size() ? ramp[index] : nothing;
}

} // namespace

int nearestBasicColour(int red, int green, int blue)
{
    const rgbColour colour{red, green, blue};
    int best = 0;
    // Only a strictly nearer shade replaces best, which sends ties to the lower number.
    for (int i = 1; i < int(basicShades.size()); ++i)
        if (squaredDistance(colour, basicShades[i]) < squaredDistance(colour, basicShades[best]))
            best = i;
    return best;
}

std::uint32_t paletteShade(int index)
{
    const auto packed = [](int red, int green, int blue) {
        return std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | std::uint32_t(blue);
    };
    if (index < 16) {
        // Negative indices read as entry 0 here, and indices above 255 read as 255 in the grey
        // branch.
        const rgbColour& shade = basicShades[std::size_t(std::clamp(index, 0, 15))];
        return packed(shade.red, shade.green, shade.blue);
    }
    if (index < 232) {
        const int cube = index - 16;
        // Entry 196 is cube 180: 180 / 36 = 5, 180 / 6 % 6 = 0, 180 % 6 = 0, so 0xFF0000.
        return packed(cubeLevels[std::size_t(cube / 36)], cubeLevels[std::size_t(cube / 6 % 6)],
                      cubeLevels[std::size_t(cube % 6)]);
    }
    const int grey = 8 + 10 * (std::min(index, 255) - 232);
    return packed(grey, grey, grey);
}

int nearestPaletteColour(int red, int green, int blue)
{
    const rgbColour colour{red, green, blue};
    const int r = nearestCubeStep(red), g = nearestCubeStep(green), b = nearestCubeStep(blue);
    const rgbColour cube{cubeLevels[r], cubeLevels[g], cubeLevels[b]};
    const int greyStep = nearestGreyStep(colour);
    const int greyValue = 8 + 10 * greyStep;
    const rgbColour grey{greyValue, greyValue, greyValue};
    // Ties go to the cube. For (100,100,100) the cube offers 95 (distance 75) and the grey step 9
    // offers 98 (distance 12), so the result is 232 + 9 = 241.
    if (squaredDistance(colour, grey) < squaredDistance(colour, cube))
        return 232 + greyStep;
    return 16 + 36 * r + 6 * g + b;
}

std::string colourEscape(int red, int green, int blue, colourDepth depth, colourLayer layer)
{
    stringSink sink;
    // 64 bytes hold the longest escape, "\x1b[48;2;255;255;255m".
    bufferedWriter writer(sink, 64);
    putColourEscape(writer, shownColourKey(red, green, blue, depth), depth, layer);
    (void)writer.flush(); // a string sink always takes the bytes
    return sink.bytes;
}

std::string foregroundEscape(int red, int green, int blue, colourDepth depth)
{
    return colourEscape(red, green, blue, depth, colourLayer::foreground);
}

bool writeAnsiArt(const pixelGrid& grid, long columns, long rows, cutoffSet& cutoffs, const rampText& light,
                  const rampText& dark, colourDepth depth, byteSink& out)
{
    bufferedWriter writer(out);
    const bool havePixels = grid.rgb != nullptr && grid.width > 0 && grid.height > 0;
    // A null or empty grid counts as width and height 0, so every cell reads as missing black.
    const long gridWidth = havePixels ? grid.width : 0;
    const long gridRows = havePixels ? grid.height : 0;
    static const unsigned char black[3] = {0, 0, 0};
    // The cutoff bounds come into force with the first cell. A missing pixel
    // is black as the bounded rule sees it, so when the first cell is one,
    // the bounds are put in force before it.
    if (columns > 0 && rows > 0 && !(gridRows > 0 && gridWidth > 0)) {
        // Cell (0,0) is missing only when the grid has no pixels, which is what the test checks.
        // The pick is thrown away; the call is made because testedColour reads the cutoffs before
        // each cell's rule call.
        cellRule::missingTextCell(cutoffs, light.size(), dark.size());
    }
    // Once a write fails, no further row is started; the row under way still runs, and the writer
    // drops its bytes.
    for (long y = 0; y < rows && writer.ok(); ++y) {
        // shown and coloured start afresh on each line because the previous line ended with a
        // reset, so the first cell of a line always gets its escape.
        std::uint32_t shown = 0;
        bool coloured = false;
        for (long x = 0; x < columns; ++x) {
            const bool inGrid = y < gridRows && x < gridWidth;
            const unsigned char* pixel =
                inGrid ? grid.rgb + (std::size_t(y) * std::size_t(gridWidth) + std::size_t(x)) * 3 : black;
            const rgbColour colour = testedColour(pixel, cutoffs);
            const cellRule::rampPick pick =
                inGrid ? cellRule::textCell({pixel[0], pixel[1], pixel[2]}, cutoffs, light.size(), dark.size())
                       : cellRule::missingTextCell(cutoffs, light.size(), dark.size());
            const std::uint32_t key = colourKey(colour, depth);
            // The escape is written only when the key differs from the previous cell's. At 16
            // colours, two nearby reds can share a key and need one escape.
            if (!coloured || key != shown)
                putForeground(writer, key, depth);
            shown = key;
            coloured = true;
            writer.put(characterOf(pick.index, pick.light, light, dark));
        }
        if (coloured)
            writer.put(colourReset);
        // Every row ends with LF, even when columns is 0 and the line is empty.
        writer.put('\n');
    }
    // False when any write to the sink failed, not only this final one.
    return writer.flush();
}
