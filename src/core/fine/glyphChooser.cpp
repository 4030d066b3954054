// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fine/glyphChooser.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this contrast a cell is flat: only the tone ramp takes part.
constexpr float flatContrast = 0.02f;

// The glyph of the tone ramp nearest `ink`.
const preparedGlyph* nearestInk(const glyphChoices& choices, float ink)
{
    const auto inkAt = [&](std::size_t at) { return choices.glyphs[at].ink; };
    // ramp holds indices into glyphs in order of ink, so a binary search finds the first ramp
    // glyph with at least the wanted ink.
    const auto above = std::lower_bound(choices.ramp.begin(), choices.ramp.end(), ink,
                                        [&](std::size_t at, float wanted) { return inkAt(at) < wanted; });
    if (above == choices.ramp.end())
        return &choices.glyphs[choices.ramp.back()];
    // A tie goes to the darker neighbour, and ink beyond the darkest takes the darkest.
    if (above == choices.ramp.begin() || inkAt(*above) - ink <= ink - inkAt(*(above - 1)))
        return &choices.glyphs[*above];
    return &choices.glyphs[*(above - 1)];
}

} // namespace

glyphPick chooseGlyph(const glyphChoices& choices, const float* wanted, float shift)
{
    float mean = 0;
    for (int i = 0; i < inkSubCells; ++i)
        mean += wanted[i];
    mean /= float(inkSubCells);
    float shape[inkSubCells];
    float length = 0;
    for (int i = 0; i < inkSubCells; ++i) {
        shape[i] = wanted[i] - mean;
        length += shape[i] * shape[i];
    }
    // spread is the root-mean-square deviation of the shares. Contrast reaches 1 at a spread of
    // 0.3; a spread of 0.15 gives 0.25.
    const float spread = std::sqrt(length / float(inkSubCells));
    const float contrast = std::min(1.0f, (spread / 0.3f) * (spread / 0.3f));
    length = std::sqrt(length);

    glyphPick pick;
    pick.toneWanted = choices.darkest * mean + shift;
    // A flat cell skips the search and takes the nearest ramp ink.
    if (contrast < flatContrast && !choices.ramp.empty()) {
        pick.glyph = nearestInk(choices, pick.toneWanted);
        return pick;
    }
    const std::vector<preparedGlyph>& glyphs = choices.glyphs;
    // The glyphs lie by ink: from the nearest outwards, until tone alone
    // costs more than the best score so far.
    const auto start = std::lower_bound(glyphs.begin(), glyphs.end(), pick.toneWanted,
                                        [](const preparedGlyph& glyph, float ink) { return glyph.ink < ink; });
    const float toneUnit = choices.darkest / 10.0f;
    float best = INFINITY;
    const auto score = [&](const preparedGlyph& glyph) {
        if (!glyph.inRamp && contrast < flatContrast)
            return;
        const float tone = (pick.toneWanted - glyph.ink) / toneUnit;
        float total = tone * tone;
        if (contrast >= flatContrast) {
            float along = 0;
            if (length > 1e-6f)
                for (int i = 0; i < inkSubCells; ++i)
                    along += glyph.shape[i] * shape[i];
            // along/length is the cosine between the glyph's unit shape and the cell's shape. The
            // cost is 0 when they align and up to 2 times B times contrast when they oppose. A
            // cell of no measurable shape pays B times contrast whatever the glyph.
            total += shapeWeight * contrast * (1.0f - (length > 1e-6f ? along / length : 0.0f));
        }
        if (total < best) {
            best = total;
            pick.glyph = &glyph;
        }
    };
    const auto toneCost = [&](const preparedGlyph& glyph) {
        const float tone = (pick.toneWanted - glyph.ink) / toneUnit;
        return tone * tone;
    };
    auto up = start;
    auto downFrom = start;
    // The search moves outwards on both sides. A side stops once its next glyph's tone cost alone
    // exceeds best, because glyphs further along that side lie further in ink and cannot score
    // lower.
    while (up != glyphs.end() || downFrom != glyphs.begin()) {
        bool went = false;
        if (up != glyphs.end() && toneCost(*up) <= best) {
            score(*up);
            ++up;
            went = true;
        } else {
            // Moving up to end marks the upper side as finished, so it is not tried again.
            up = glyphs.end();
        }
        if (downFrom != glyphs.begin() && toneCost(*(downFrom - 1)) <= best) {
            --downFrom;
            score(*downFrom);
            went = true;
        } else {
            // Moving downFrom to begin likewise marks the lower side as finished.
            downFrom = glyphs.begin();
        }
        if (!went)
            break;
    }
    return pick;
}
