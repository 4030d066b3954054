// SPDX-License-Identifier: GPL-3.0-or-later
// GIF. The toolkit's decoder keeps every frame at a byte a pixel, so they all
// count, and the frame shown is drawn on a canvas of the logical screen, which
// counts too. Our handler has it read every image of a file of any version
// as the decoder reads a GIF89a.
// Its frame reader trusts the image block's size and code size, and the
// stream position it leaves depends on where the LZW data stops, so the
// compressed data is followed code by code (lengths only, no pixels).

#include "formats/formatChecks.h"

namespace headerChecks {

namespace {

constexpr byte gifTrailer = 0x3B, gifExtension = 0x21, gifImage = 0x2C;

// Bit reader exactly as wxGIFDecoder::getcode: data sub-blocks are read whole
// as they are needed; a zero-length sub-block reads as the end code.
class gifCodeReader {
public:
    explicit gifCodeReader(cursor& stream) : in(stream) {}

    bool fileEnded() const { return shortRead; }

    unsigned next(int bits, unsigned endCode)
    {
        unsigned code = (lastByte >> (8 - restBits)) & ((1u << bits) - 1);
        while (bits > restBits) {
            if (restBytes == 0) {
                const int count = in.get();
                if (count == 0)
                    return endCode;
                if (count < 0 || !in.read(block.data(), std::size_t(count))) {
                    shortRead = true;
                    return endCode;
                }
                restBytes = unsigned(count);
                blockAt = 0;
            }
            lastByte = block[blockAt++];
            code += (lastByte & ((1u << (bits - restBits)) - 1)) << restBits;
            --restBytes;
            restBits += 8;
        }
        restBits -= bits;
        return code;
    }

private:
    cursor& in;
    std::array<byte, 256> block{};
    std::size_t blockAt = 0;
    unsigned restBytes = 0;
    unsigned lastByte = 0;
    int restBits = 0;
    bool shortRead = false;
};

enum class lzwEnd { filled, endCode, fileEnds, undefinedCode, tableFull };

// Follows wxGIFDecoder::dgif: stops when the frame is full or at the end code.
// A code beyond the next free table entry makes the decoder read table
// entries it never wrote, so the walk stops there.
lzwEnd followLzwData(cursor& in, int rootBits, std::uint64_t pixelCount)
{
    const unsigned clearCode = 1u << rootBits, endCode = clearCode + 1;
    int codeBits = rootBits + 1;
    unsigned nextFree = clearCode + 2, maxCode = (1u << codeBits) - 1;
    long previous = -1;
    std::array<std::uint32_t, 4096> lengths{}; // string length of each table entry
    auto lengthOf = [&](unsigned code) -> std::uint64_t { return code < clearCode ? 1 : lengths[code]; };
    gifCodeReader reader(in);
    std::uint64_t written = 0;
    for (;;) {
        const unsigned code = reader.next(codeBits, endCode);
        if (reader.fileEnded())
            return lzwEnd::fileEnds;
        if (code == endCode)
            return lzwEnd::endCode;
        if (code == clearCode) {
            codeBits = rootBits + 1;
            nextFree = clearCode + 2;
            maxCode = (1u << codeBits) - 1;
            previous = -1;
            continue;
        }
        std::uint64_t length;
        if (code >= nextFree) {
            if (code > nextFree || previous < 0)
                return lzwEnd::undefinedCode;
            length = lengthOf(unsigned(previous)) + 1;
        } else {
            length = lengthOf(code);
        }
        if (previous >= 0) {
            if (nextFree > maxCode)
                return lzwEnd::tableFull;
            lengths[nextFree] = std::uint32_t(lengthOf(unsigned(previous)) + 1);
            ++nextFree;
            if (nextFree > maxCode && codeBits < 12) {
                ++codeBits;
                maxCode = (1u << codeBits) - 1;
            }
        }
        written += length;
        if (written >= pixelCount)
            return lzwEnd::filled;
        previous = long(code);
    }
}

// Skips data sub-blocks the way the decoder's extension loop does; false
// when the file ends first.
bool skipGifSubBlocks(cursor& in)
{
    for (;;) {
        const int count = in.get();
        if (count == 0)
            return true;
        if (count < 0)
            return false;
        in.skip(std::uint64_t(count));
    }
}

class gifWalk {
public:
    gifWalk(byteSource& source, std::uint64_t maxPixels) : in(source), tally(maxPixels) {}

    headerVerdict run()
    {
        byte header[13];
        if (!in.read(header, sizeof header))
            return malformed("the file ends inside the GIF header");
        screenWidth = le16(header + 6);
        screenHeight = le16(header + 8);
        if (screenWidth == 0 || screenHeight == 0)
            return malformed("the logical screen is 0 pixels wide or high");
        if (header[10] & 0x80) {
            if (in.remaining() < 3u * (2u << (header[10] & 7)))
                return malformed("the file ends inside the global colour table");
            in.skip(3u * (2u << (header[10] & 7)));
        }
        return blocks();
    }

private:
    headerVerdict blocks()
    {
        for (;;) {
            const int type = in.get();
            if (type < 0)
                return endOfFile();
            if (type == gifTrailer)
                return tally.verdict();
            if (type == gifExtension && !extension())
                return endOfFile();
            if (type == gifImage) {
                std::string problem;
                if (!imageBlock(problem))
                    return problem.empty() ? tally.verdict() : tally.refuse(problem);
            }
            // Any other byte is skipped by the decoder, one at a time.
        }
    }

    headerVerdict endOfFile()
    {
        if (images == 0)
            return tally.refuse("the file has no image block");
        return tally.refuse("the file ends before the GIF trailer");
    }

    // The decoder reads a graphic control extension as six bytes whatever its
    // block size says, and skips other extensions by their sub-blocks.
    bool extension()
    {
        const int label = in.get();
        if (label == 0xF9) {
            byte control[6];
            return in.read(control, sizeof control);
        }
        return skipGifSubBlocks(in);
    }

    // False when the walk ends here: with a problem to refuse, or without one
    // when the frame pushed the tally too far.
    bool imageBlock(std::string& problem)
    {
        byte descriptor[9];
        if (!in.read(descriptor, sizeof descriptor)) {
            problem = "the file ends inside an image descriptor";
            return false;
        }
        const unsigned width = le16(descriptor + 4), height = le16(descriptor + 6);
        if (width == 0 || height == 0) {
            problem = width == 0 ? "an image block is 0 pixels wide" : "an image block is 0 pixels high";
            return false;
        }
        if (images == 0) {
            screenWidth = std::max(screenWidth, width);
            screenHeight = std::max(screenHeight, height);
            // The canvas first: the picture's size is the screen's.
            if (!tally.admitCanvas(screenWidth, screenHeight))
                return false;
        } else if (width > screenWidth || height > screenHeight) {
            problem = "an image block is larger than the logical screen";
            return false;
        }
        if (images == maxAnimationFrames) {
            problem = "the animation has more than " + number(maxAnimationFrames) + " frames";
            return false;
        }
        ++images;
        if (!tally.admit(width, height))
            return false;
        if (descriptor[8] & 0x80) {
            const std::uint64_t table = 3u * (2u << (descriptor[8] & 7));
            if (in.remaining() < table) {
                problem = "the file ends inside a local colour table";
                return false;
            }
            in.skip(table);
        }
        const int rootBits = in.get();
        if (rootBits < 0) {
            problem = "the file ends inside an image block";
            return false;
        }
        if (rootBits == 0 || rootBits > 11) {
            problem = "an image block's code size is " + number(unsigned(rootBits)) + ", outside 1 to 11";
            return false;
        }
        problem = lzwProblem(followLzwData(in, rootBits, std::uint64_t(width) * height), images == 1);
        return problem.empty();
    }

    static std::string lzwProblem(lzwEnd end, bool firstFrame)
    {
        switch (end) {
        case lzwEnd::filled:
            return {};
        case lzwEnd::endCode:
            // The decoder leaves the rest of the frame uninitialised; only
            // the first frame becomes the picture.
            return firstFrame ? "an image block's data ends before its last pixel" : std::string();
        case lzwEnd::fileEnds:
            return "the file ends inside an image block";
        case lzwEnd::undefinedCode:
            return "an image block's data uses a code that is not defined yet";
        case lzwEnd::tableFull:
            return "an image block's code table overflows";
        }
        return {};
    }

    cursor in;
    frameTally tally;
    std::uint64_t images = 0;
    unsigned screenWidth = 0, screenHeight = 0;
};

} // namespace

headerVerdict checkGif(byteSource& source, std::uint64_t maxPixels)
{
    return gifWalk(source, maxPixels).run();
}

} // namespace headerChecks
