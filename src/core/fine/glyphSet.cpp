// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fine/glyphSet.h"

#include <algorithm>
#include <cmath>

const glyphInk* inkOf(char32_t glyph)
{
    // This binary search needs the ink table sorted by glyph code. A glyph the table lacks gives
    // null.
    const glyphInk* found =
        std::lower_bound(inkTableBegin(), inkTableEnd(), glyph,
                         [](const glyphInk& entry, char32_t wanted) { return entry.glyph < wanted; });
    return found != inkTableEnd() && found->glyph == glyph ? found : nullptr;
}

bool inSymbolSet(symbolSet set, char32_t glyph)
{
    const bool ascii = glyph >= 0x20 && glyph <= 0x7E;
    // The space counts in blocks and braille as well, so art in those sets has a blank.
    const bool blocks = glyph == U' ' || (glyph >= 0x2580 && glyph <= 0x259F);
    const bool braille = glyph == U' ' || (glyph >= 0x2800 && glyph <= 0x28FF);
    switch (set) {
    case symbolSet::ascii:
        return ascii;
    case symbolSet::blocks:
        return blocks;
    case symbolSet::braille:
        return braille;
    case symbolSet::all:
        return ascii || blocks || braille;
    }
    // Reached only for a value outside the enum's named members.
    return false;
}

namespace {

// Scales the table's ink and pattern bytes to 0..1. It keeps the coverage, its sum and sum of
// squares, and the shape: coverage less its mean, scaled to length 1. A near-uniform glyph gets an
// all-zero shape, so it brings nothing to chooseGlyph's dot product.
preparedGlyph prepared(const glyphInk& entry)
{
    preparedGlyph glyph;
    glyph.glyph = entry.glyph;
    glyph.ink = float(entry.ink) / 65535.0f;
    float mean = 0;
    for (int i = 0; i < inkSubCells; ++i) {
        glyph.coverage[i] = float(entry.pattern[i]) / 255.0f;
        mean += glyph.coverage[i];
        glyph.coverageSum += glyph.coverage[i];
        glyph.coverageSquares += glyph.coverage[i] * glyph.coverage[i];
    }
    mean /= float(inkSubCells);
    float length = 0;
    for (int i = 0; i < inkSubCells; ++i) {
        glyph.shape[i] = glyph.coverage[i] - mean;
        length += glyph.shape[i] * glyph.shape[i];
    }
    length = std::sqrt(length);
    for (float& value : glyph.shape)
        value = length > 1e-3f ? value / length : 0.0f;
    return glyph;
}

// How unevenly a glyph covers its cell: the spread of its sub-cells.
float spreadOf(const glyphInk& entry)
{
    const preparedGlyph glyph = prepared(entry);
    float mean = 0;
    for (const float value : glyph.coverage)
        mean += value;
    mean /= float(inkSubCells);
    // Variance as the mean of squares less the square of the mean. Half the sub-cells at 1 and
    // half at 0 give 0.5 - 0.25 = 0.25, while an even glyph gives 0.
    return glyph.coverageSquares / float(inkSubCells) - mean * mean;
}

bool byInk(const glyphInk* a, const glyphInk* b)
{
    // Equal inks are ordered by glyph code, so every pair of distinct entries has a fixed order.
    return a->ink != b->ink ? a->ink < b->ink : a->glyph < b->glyph;
}

} // namespace

std::vector<char32_t> rampByInk(const std::vector<char32_t>& ramp)
{
    std::vector<const glyphInk*> known;
    for (const char32_t glyph : ramp)
        if (const glyphInk* entry = inkOf(glyph); entry && std::find(known.begin(), known.end(), entry) == known.end())
            known.push_back(entry);
    std::stable_sort(known.begin(), known.end(), byInk);
    std::vector<char32_t> ordered;
    ordered.reserve(known.size());
    for (const glyphInk* entry : known)
        ordered.push_back(entry->glyph);
    return ordered;
}

std::vector<char32_t> evenRampOf(symbolSet set, int toneLevels)
{
    std::vector<const glyphInk*> members;
    for (const glyphInk* entry = inkTableBegin(); entry != inkTableEnd(); ++entry)
        if (inSymbolSet(set, entry->glyph))
            members.push_back(entry);
    std::sort(members.begin(), members.end(), byInk);
    std::vector<char32_t> ramp;
    if (members.empty())
        return ramp;
    // Levels are spread evenly from no ink up to the darkest member's ink. With 5 levels and a
    // darkest ink of 1000, they want 0, 250, 500, 750 and 1000, and halfLevel is 125.
    const double darkest = members.back()->ink;
    const double halfLevel = darkest / (2.0 * std::max(1, toneLevels - 1));
    for (int level = 0; level < toneLevels; ++level) {
        const double wanted = darkest * level / std::max(1, toneLevels - 1);
        const glyphInk* nearest = members.front();
        for (const glyphInk* entry : members)
            if (std::abs(entry->ink - wanted) < std::abs(nearest->ink - wanted))
                nearest = entry;
        // Within half a step of the wanted level, a glyph that covers its cell more evenly is
        // preferred over the nearest one.
        const glyphInk* evenest = nearest;
        for (const glyphInk* entry : members)
            if (std::abs(entry->ink - wanted) <= halfLevel && spreadOf(*entry) < spreadOf(*evenest))
                evenest = entry;
        // Levels that land on the same glyph keep one entry, so the ramp may hold fewer than
        // toneLevels glyphs.
        if (std::find(ramp.begin(), ramp.end(), evenest->glyph) == ramp.end())
            ramp.push_back(evenest->glyph);
    }
    return rampByInk(ramp);
}

namespace {

void sortAndMeasure(glyphChoices& choices)
{
    // The stable sort keeps table order among glyphs of equal ink.
    std::stable_sort(choices.glyphs.begin(), choices.glyphs.end(),
                     [](const preparedGlyph& a, const preparedGlyph& b) { return a.ink < b.ink; });
    float lightest = 1, darkest = 0;
    int inRamp = 0;
    choices.ramp.clear();
    // ramp lists the indices of ramp glyphs in ink order, which nearestInk's binary search relies
    // on.
    for (std::size_t at = 0; at < choices.glyphs.size(); ++at)
        if (const preparedGlyph& glyph = choices.glyphs[at]; glyph.inRamp) {
            choices.ramp.push_back(at);
            lightest = std::min(lightest, glyph.ink);
            darkest = std::max(darkest, glyph.ink);
            ++inRamp;
        }
    // darkest falls back to 1 when no ramp glyph has ink, so chooseGlyph's tone unit is never
    // zero.
    choices.darkest = darkest > 0 ? darkest : 1;
    // step is the mean gap between ramp inks; 5 ramp glyphs from 0 to 0.8 give 0.2.
    choices.step = inRamp > 1 && darkest > lightest ? (darkest - lightest) / float(inRamp - 1) : choices.darkest;
}

} // namespace

glyphChoices prepareChoices(symbolSet set, std::vector<char32_t> ramp, bool rampOnly)
{
    // Sorting first drops glyphs the table lacks, so a ramp made only of those counts as empty.
    ramp = rampByInk(ramp);
    if (ramp.empty()) // none given, or none the table knows
        ramp = evenRampOf(set);
    glyphChoices choices;
    for (const glyphInk* entry = inkTableBegin(); entry != inkTableEnd(); ++entry) {
        const bool toned = std::find(ramp.begin(), ramp.end(), entry->glyph) != ramp.end();
        // Ramp glyphs are kept even outside the set. Other glyphs are kept only when rampOnly is
        // off and they belong to the set.
        if (!toned && (rampOnly || !inSymbolSet(set, entry->glyph)))
            continue;
        preparedGlyph glyph = prepared(*entry);
        glyph.inRamp = toned;
        choices.glyphs.push_back(glyph);
    }
    sortAndMeasure(choices);
    return choices;
}

glyphChoices prepareTwoColourChoices(symbolSet set)
{
    glyphChoices choices;
    for (const glyphInk* entry = inkTableBegin(); entry != inkTableEnd(); ++entry)
        if (inSymbolSet(set, entry->glyph) || entry->glyph == U' ') {
            preparedGlyph glyph = prepared(*entry);
            glyph.inRamp = true;
            choices.glyphs.push_back(glyph);
        }
    sortAndMeasure(choices);
    return choices;
}
