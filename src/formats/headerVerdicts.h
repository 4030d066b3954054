// SPDX-License-Identifier: GPL-3.0-or-later
// What the header checks conclude, shared by the formats: the pictures a
// decoder keeps, added up against the limit, and how one embedded picture (an
// icon entry, an ANI frame) went.
#pragma once

#include "formats/byteReader.h"

namespace headerChecks {

// Adds up the pictures a decoder keeps and stops at the first that takes the
// total past what may be decoded.
class frameTally {
public:
    explicit frameTally(std::uint64_t limit) : maxPixels(limit) {}

    // Counts one more picture; false once the total is too large.
    bool admit(std::uint64_t width, std::uint64_t height)
    {
        ++count;
        return hold(width, height);
    }

    // Counts a canvas the frames are drawn on, which is no frame but is the
    // picture's size; false once the total is too large.
    bool admitCanvas(std::uint64_t width, std::uint64_t height)
    {
        withCanvas = true;
        return hold(width, height);
    }

    std::uint64_t frames() const { return count; }

    headerVerdict verdict() const
    {
        headerVerdict v = sized();
        v.verdict = overReason.empty() ? headerVerdict::kind::fine : headerVerdict::kind::tooLarge;
        v.reason = overReason;
        return v;
    }

    // What is known of the size so far, with a reason to refuse the file.
    headerVerdict refuse(std::string reason) const
    {
        headerVerdict v = sized();
        v.verdict = headerVerdict::kind::malformed;
        v.reason = std::move(reason);
        return v;
    }

private:
    bool hold(std::uint64_t width, std::uint64_t height)
    {
        const std::uint64_t pixels = saturatingProduct(width, height);
        total = saturatingAdd(total, pixels);
        if (!anyHeld || pixels > largestPixels) {
            largestWidth = width;
            largestHeight = height;
            largestPixels = pixels;
        }
        anyHeld = true;
        if (!overReason.empty())
            return false;
        if (width > toolkitIntMax || height > toolkitIntMax)
            overReason = "a side of " + number(std::max(width, height)) + " pixels is more than the toolkit's " +
                         number(toolkitIntMax);
        else if (pixels > toolkitPixelCeiling)
            overReason = number(width) + " x " + number(height) + " is " + number(pixels) +
                         " pixels, more than the toolkit can hold (" + number(toolkitPixelCeiling) + ")";
        else if (total > maxPixels)
            overReason =
                (total == pixels ? number(width) + " x " + number(height) + " is "
                                 : number(count) + (withCanvas ? " frames and their canvas hold " : " frames hold ")) +
                number(total) + " pixels, above the limit of " + number(maxPixels);
        return overReason.empty();
    }

    headerVerdict sized() const
    {
        headerVerdict v;
        v.width = largestWidth;
        v.height = largestHeight;
        v.pixels = total;
        v.frames = count;
        return v;
    }

    std::uint64_t maxPixels;
    std::uint64_t count = 0, total = 0;
    std::uint64_t largestWidth = 0, largestHeight = 0, largestPixels = 0;
    std::string overReason;
    bool withCanvas = false;
    bool anyHeld = false;
};

inline headerVerdict malformed(std::string reason)
{
    headerVerdict v;
    v.verdict = headerVerdict::kind::malformed;
    v.reason = std::move(reason);
    return v;
}

// A picture with a side of 0 makes the toolkit's image invalid; several
// loaders then divide by the width or take the data of the invalid image.
inline std::string emptySide(std::uint64_t width, std::uint64_t height)
{
    if (width == 0)
        return "the picture is 0 pixels wide";
    if (height == 0)
        return "the picture is 0 pixels high";
    return {};
}

inline headerVerdict singlePicture(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels)
{
    const std::string empty = emptySide(width, height);
    if (!empty.empty())
        return malformed(empty);
    frameTally tally(maxPixels);
    tally.admit(width, height);
    return tally.verdict();
}

// How one embedded picture (an icon entry, an ANI frame) went.
struct pictureStep {
    enum class kind { decodes, decoderFails, tooLarge, malformed };
    kind outcome = kind::decodes;
    std::string reason;
    std::uint64_t end = 0; // where the decoder stops reading, when it decodes
};

inline pictureStep stepMalformed(std::string reason)
{
    return {pictureStep::kind::malformed, std::move(reason), 0};
}
inline pictureStep stepFails()
{
    return {pictureStep::kind::decoderFails, {}, 0};
}
inline pictureStep stepTooLarge()
{
    return {pictureStep::kind::tooLarge, {}, 0};
}
inline pictureStep stepDecodes(std::uint64_t end)
{
    return {pictureStep::kind::decodes, {}, end};
}

// The verdict on a file that is one embedded picture. When the decoder gives
// up on its own before the size is known, the size stays unknown.
inline headerVerdict verdictAfter(const pictureStep& step, const frameTally& tally)
{
    if (step.outcome == pictureStep::kind::malformed)
        return tally.refuse(step.reason);
    if (step.outcome == pictureStep::kind::decoderFails && tally.frames() == 0)
        return {};
    return tally.verdict();
}

} // namespace headerChecks
