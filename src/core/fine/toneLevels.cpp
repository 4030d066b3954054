// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fine/toneLevels.h"

#include "core/fine/areaSampler.h"

#include <algorithm>
#include <array>
#include <cstdint>

float toneLevels::inkWanted(float lightness, bool lightPage) const
{
    // With black 0.2 and white 0.8, a lightness of 0.5 gives level 0.5. Anything at or below 0.2
    // gives 0, so on a light page it wants full ink.
    const float level = std::clamp((lightness - black) / (white - black), 0.0f, 1.0f);
    return lightPage ? 1.0f - level : level;
}

toneLevels levelsOfPicture(const pixelGrid& picture)
{
    if (!picture.rgb || picture.width <= 0 || picture.height <= 0)
        return toneLevels();
    std::array<std::uint64_t, 256> counts{};
    const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* pixel = picture.rgb + 3 * i;
        counts[lightnessByte(pixel)] += 1;
    }
    // Each end walks inward while the pixels passed, this bin included, stay within 1%. A picture
    // under 100 pixels gets a tail of 0, so black stops at the first lightness any pixel has.
    const std::uint64_t tail = pixels / 100;
    int black = 0, white = 255;
    for (std::uint64_t seen = 0; black < 255 && seen + counts[std::size_t(black)] <= tail; ++black)
        seen += counts[std::size_t(black)];
    for (std::uint64_t seen = 0; white > 0 && seen + counts[std::size_t(white)] <= tail; --white)
        seen += counts[std::size_t(white)];
    if (white - black < 26)
        return toneLevels();
    return toneLevels{float(black) / 255.0f, float(white) / 255.0f};
}
