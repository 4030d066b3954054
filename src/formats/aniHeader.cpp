// SPDX-License-Identifier: GPL-3.0-or-later
// ANI. wxANIDecoder keeps the picture of every `icon` chunk. The animation's
// first step shows the icon its sequence names, and the decoder indexes its
// list of icons with that number unchecked. Its chunk walk goes on from
// wherever an icon's decoding stopped, and it reads `rate` and `seq ` chunks
// by the step count, not by their length; this walk does the same.

#include "formats/formatChecks.h"

namespace headerChecks {

namespace {

// Walks the chunks of a RIFF animation in the order wxANIDecoder does, to judge before decoding
// whether it would give up, index past its icon list or hold too many pixels. run() reads each
// chunk's id and length and hands them to chunk(), which descends into RIFF and LIST, records the
// anih counts, skips rate and seq entries by the step count, and checks each icon through
// checkIconAt, whose frames are counted in the shared tally. Any stop ends the walk with its
// verdict; reaching the end of the file leads to afterChunks(), which checks the first step's icon
// against the icons counted.
class aniWalk {
public:
    aniWalk(byteSource& file, std::uint64_t limit) : source(file), in(file), tally(limit) {}

    headerVerdict run()
    {
        byte id[4];
        // These four bytes also serve as the first chunk id, so the outer RIFF goes through
        // chunk() like any other container.
        if (!in.read(id, sizeof id) || std::memcmp(id, "RIFF", 4) != 0)
            return malformed("the file does not start with RIFF");
        for (;;) {
            byte field[4];
            if (!in.read(field, sizeof field))
                return decoderGivesUp();
            std::uint32_t length = le32(field);
            // Chunks are padded to an even length: a declared length of 5 is skipped as 6.
            if (length % 2 == 1)
                ++length;
            headerVerdict stop;
            if (!chunk(id, length, stop))
                return stop;
            // A file that ends cleanly between chunks finishes the walk; one that ends inside a
            // length field gives up instead.
            if (!in.read(id, sizeof id))
                break;
        }
        return afterChunks();
    }

private:
    static bool is(const byte* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

    // False when the walk stops, with `stop` the verdict.
    bool chunk(const byte* id, std::uint32_t length, headerVerdict& stop)
    {
        byte field[4];
        // Containers are entered rather than skipped: only their four-byte form type is read, and
        // their length is ignored.
        if (is(id, "RIFF") || is(id, "LIST")) {
            if (!in.read(field, sizeof field))
                return stopWith(decoderGivesUp(), stop);
        } else if (is(id, "anih")) {
            return aniHeader(length, stop);
        } else if (is(id, "rate") || is(id, "seq ")) {
            // A rate or seq chunk before any anih (steps 0) gives up; with 3 steps, the first
            // entry is read and 8 more bytes are skipped, whatever the chunk's length says.
            if (steps == 0 || !in.read(field, sizeof field) || in.remaining() < 4 * std::uint64_t(steps - 1))
                return stopWith(decoderGivesUp(), stop);
            in.skip(4 * std::uint64_t(steps - 1));
            if (is(id, "seq ")) {
                firstStepIcon = std::int32_t(le32(field));
                haveSequence = true;
            }
        } else if (is(id, "icon")) {
            return icon(stop);
        } else {
            in.skip(length);
        }
        return true;
    }

    bool aniHeader(std::uint32_t length, headerVerdict& stop)
    {
        byte header[36];
        // A second anih, or one that is not exactly 36 bytes, makes the decoder give up.
        if (length != sizeof header || steps > 0 || !in.read(header, sizeof header))
            return stopWith(decoderGivesUp(), stop);
        steps = le32(header + 8);
        const std::int32_t frames = std::int32_t(le32(header + 4));
        frameWidth = std::int32_t(le32(header + 12));
        frameHeight = std::int32_t(le32(header + 16));
        if (steps == 0)
            return stopWith(decoderGivesUp(), stop);
        // The decoder makes room for both counts at once.
        if (steps > maxAnimationFrames)
            return stopWith(tally.refuse("the animation declares " + number(steps) + " steps"), stop);
        // A negative frame count is refused as well as one that is too large.
        if (frames < 0 || std::uint64_t(frames) > maxAnimationFrames)
            return stopWith(tally.refuse("the animation declares " + std::to_string(frames) + " frames"), stop);
        return true;
    }

    bool icon(headerVerdict& stop)
    {
        if (icons == maxAnimationFrames)
            return stopWith(tally.refuse("the animation has more than " + number(maxAnimationFrames) + " icons"), stop);
        // The icon is checked from where the chunk's contents begin, and the walk then resumes at
        // step.end rather than after the declared length.
        const pictureStep step = checkIconAt(source, in.position(), tally);
        switch (step.outcome) {
        case pictureStep::kind::decodes:
            ++icons;
            in.seek(step.end);
            return true;
        case pictureStep::kind::malformed:
            return stopWith(tally.refuse("icon " + number(icons + 1) + ": " + step.reason), stop);
        case pictureStep::kind::tooLarge:
            // The tally already holds the reason the pixels are too many.
            return stopWith(tally.verdict(), stop);
        case pictureStep::kind::decoderFails:
            break;
        }
        return stopWith(decoderGivesUp(), stop);
    }

    static bool stopWith(headerVerdict verdict, headerVerdict& stop)
    {
        stop = std::move(verdict);
        return false;
    }

    // The decoder returns false on its own here; nothing more is allocated.
    headerVerdict decoderGivesUp() const { return tally.frames() == 0 ? headerVerdict{} : tally.verdict(); }

    headerVerdict afterChunks() const
    {
        if (steps == 0)
            return decoderGivesUp();
        if (icons == 0)
            return tally.refuse("the animation has no icons");
        if (frameWidth == -1 && frameHeight == -1)
            return decoderGivesUp();
        // Without a seq chunk, the first step shows an icon only when steps and icons match, and
        // then it is icon 0; a first seq entry of 0xFFFFFFFF reads as -1 and is treated the same
        // way.
        std::int64_t shown = haveSequence ? firstStepIcon : -1;
        if (shown == -1 && steps == icons)
            shown = 0;
        if (shown == -1)
            return tally.refuse("the first step shows no icon: " + number(steps) + " steps, " + number(icons) +
                                " icons and no sequence");
        // Any other negative index wraps to a large unsigned one and is refused here; a first
        // entry of 5 with 3 icons is refused as icon 5 of 3.
        if (std::uint32_t(shown) >= icons)
            return tally.refuse("the first step shows icon " + number(std::uint32_t(shown)) + " of " + number(icons));
        return tally.verdict();
    }

    byteSource& source;
    cursor in;
    frameTally tally;
    std::uint32_t steps = 0;
    // Icons that decoded; icon() stops the walk before this passes maxAnimationFrames.
    std::uint64_t icons = 0;
    std::int32_t frameWidth = 0, frameHeight = 0;
    std::int32_t firstStepIcon = -1;
    bool haveSequence = false;
};

} // namespace

headerVerdict checkAni(byteSource& source, std::uint64_t maxPixels)
{
    return aniWalk(source, maxPixels).run();
}

} // namespace headerChecks
