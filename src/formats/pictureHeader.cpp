#include "formats/pictureHeader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

std::size_t memorySource::readAt(std::uint64_t offset, void* into, std::size_t count)
{
    if (offset >= bytes.size())
        return 0;
    const std::size_t available = std::size_t(std::min<std::uint64_t>(count, bytes.size() - offset));
    std::memcpy(into, bytes.data() + offset, available);
    return available;
}

namespace {

using byte = unsigned char;

constexpr std::uint64_t toolkitIntMax = INT_MAX;

std::uint16_t le16(const byte* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint16_t be16(const byte* p) { return std::uint16_t(p[0] << 8 | p[1]); }

std::uint32_t le32(const byte* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint32_t be32(const byte* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

std::uint64_t le64(const byte* p) { return le32(p) | std::uint64_t(le32(p + 4)) << 32; }
std::uint64_t be64(const byte* p) { return std::uint64_t(be32(p)) << 32 | be32(p + 4); }

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b)
{
    return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

// Whether a RIFF chunk or box is of the type with this four-character name.
bool isChunk(const byte* chunk, const char* name) { return std::memcmp(chunk, name, 4) == 0; }

std::string number(std::uint64_t value) { return std::to_string(value); }

// Whether `count` bytes lie inside the file from `offset` on.
bool holds(const byteSource& source, std::uint64_t offset, std::uint64_t count)
{
    return offset <= source.size() && count <= source.size() - offset;
}

bool readExact(byteSource& source, std::uint64_t offset, void* into, std::size_t count)
{
    if (!holds(source, offset, count))
        return false;
    auto* out = static_cast<byte*>(into);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got = source.readAt(offset + done, out + done, count - done);
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

// Sequential reading through a window of the file, for the walks that take
// the file byte by byte the way the toolkit's stream readers do. Positions
// may move beyond the end, as a seek on a file stream may; reads there fail.
class cursor {
public:
    explicit cursor(byteSource& file, std::uint64_t start = 0)
        : source(file), total(file.size()), next(start), window(windowSize)
    {
    }

    std::uint64_t position() const { return next; }
    std::uint64_t size() const { return total; }
    std::uint64_t remaining() const { return next < total ? total - next : 0; }
    void seek(std::uint64_t to) { next = to; }
    void skip(std::uint64_t count) { next = saturatingAdd(next, count); }

    // The next byte, or -1 at the end.
    int get()
    {
        if (!inWindow() && !load())
            return -1;
        return window[std::size_t(next++ - windowStart)];
    }

    int peek()
    {
        if (!inWindow() && !load())
            return -1;
        return window[std::size_t(next - windowStart)];
    }

    // Exactly `count` bytes; when fewer remain it takes them and fails, as a
    // short stream read does.
    bool read(void* into, std::size_t count)
    {
        auto* out = static_cast<byte*>(into);
        while (count > 0) {
            if (!inWindow() && !load()) {
                next = std::max(next, total);
                return false;
            }
            const std::size_t at = std::size_t(next - windowStart);
            const std::size_t piece = std::min(count, windowLength - at);
            std::memcpy(out, window.data() + at, piece);
            out += piece;
            next += piece;
            count -= piece;
        }
        return true;
    }

    // Up to `count` bytes straight from the window, at least one unless the
    // file has ended; moves past them.
    std::size_t take(std::uint64_t count, const byte*& data)
    {
        if (!inWindow() && !load())
            return 0;
        const std::size_t at = std::size_t(next - windowStart);
        const std::size_t piece = std::size_t(std::min<std::uint64_t>(count, windowLength - at));
        data = window.data() + at;
        next += piece;
        return piece;
    }

    // Moves just past the first `follower` that comes right after one or more
    // `lead` bytes; false at the end.
    bool findAfterRun(byte lead, byte follower)
    {
        bool afterLead = false;
        const byte* data = nullptr;
        for (std::size_t piece; (piece = take(UINT64_MAX, data)) > 0;) {
            const byte* const end = data + piece;
            for (const byte* p = data; p < end;) {
                if (!afterLead) {
                    p = static_cast<const byte*>(std::memchr(p, lead, std::size_t(end - p)));
                    if (!p)
                        break;
                    afterLead = true;
                    ++p;
                    continue;
                }
                while (p < end && *p == lead)
                    ++p;
                if (p == end)
                    break;
                if (*p == follower) {
                    next -= std::uint64_t(end - p - 1);
                    return true;
                }
                afterLead = false;
                ++p;
            }
        }
        return false;
    }

private:
    static constexpr std::size_t windowSize = 1 << 16;

    bool inWindow() const { return next >= windowStart && next - windowStart < windowLength; }

    bool load()
    {
        if (next >= total)
            return false;
        windowStart = next;
        const std::size_t want = std::size_t(std::min<std::uint64_t>(windowSize, total - next));
        windowLength = source.readAt(next, window.data(), want);
        return windowLength > 0;
    }

    byteSource& source;
    std::uint64_t total;
    std::uint64_t next;
    std::uint64_t windowStart = 0;
    std::size_t windowLength = 0;
    std::vector<byte> window;
};

// ---------------------------------------------------------------------------
// Verdicts

// Adds up the pictures a decoder keeps and stops at the first that takes the
// total past what may be decoded.
class frameTally {
public:
    explicit frameTally(std::uint64_t limit) : maxPixels(limit) {}

    // Counts one more picture; false once the total is too large.
    bool admit(std::uint64_t width, std::uint64_t height)
    {
        const std::uint64_t pixels = saturatingProduct(width, height);
        ++count;
        total = saturatingAdd(total, pixels);
        if (count == 1 || pixels > largestPixels) {
            largestWidth = width;
            largestHeight = height;
            largestPixels = pixels;
        }
        if (!overReason.empty())
            return false;
        if (width > toolkitIntMax || height > toolkitIntMax)
            overReason = "a side of " + number(std::max(width, height)) + " pixels is more than the toolkit's "
                + number(toolkitIntMax);
        else if (pixels > toolkitPixelCeiling)
            overReason = number(width) + " x " + number(height) + " is " + number(pixels)
                + " pixels, more than the toolkit can hold (" + number(toolkitPixelCeiling) + ")";
        else if (total > maxPixels)
            overReason = (count == 1 ? number(width) + " x " + number(height) + " is "
                                     : number(count) + " frames hold ")
                + number(total) + " pixels, above the limit of " + number(maxPixels);
        return overReason.empty();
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
};

headerVerdict malformed(std::string reason)
{
    headerVerdict v;
    v.verdict = headerVerdict::kind::malformed;
    v.reason = std::move(reason);
    return v;
}

// A picture with a side of 0 makes the toolkit's image invalid; several
// loaders then divide by the width or take the data of the invalid image.
std::string emptySide(std::uint64_t width, std::uint64_t height)
{
    if (width == 0)
        return "the picture is 0 pixels wide";
    if (height == 0)
        return "the picture is 0 pixels high";
    return {};
}

headerVerdict singlePicture(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels)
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

pictureStep stepMalformed(std::string reason) { return {pictureStep::kind::malformed, std::move(reason), 0}; }
pictureStep stepFails() { return {pictureStep::kind::decoderFails, {}, 0}; }
pictureStep stepTooLarge() { return {pictureStep::kind::tooLarge, {}, 0}; }
pictureStep stepDecodes(std::uint64_t end) { return {pictureStep::kind::decodes, {}, end}; }

// The verdict on a file that is one embedded picture. When the decoder gives
// up on its own before the size is known, the size stays unknown.
headerVerdict verdictAfter(const pictureStep& step, const frameTally& tally)
{
    if (step.outcome == pictureStep::kind::malformed)
        return tally.refuse(step.reason);
    if (step.outcome == pictureStep::kind::decoderFails && tally.frames() == 0)
        return {};
    return tally.verdict();
}

// ---------------------------------------------------------------------------
// PNG: libpng wants a 13-byte IHDR first.

constexpr byte pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::string readPngSize(byteSource& source, std::uint64_t start, std::uint32_t& width, std::uint32_t& height)
{
    byte head[33];
    if (!readExact(source, start, head, sizeof head))
        return "the file ends inside the PNG header";
    if (std::memcmp(head, pngSignature, 8) != 0)
        return "the PNG signature is wrong";
    if (be32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return "the first chunk is not a 13-byte IHDR";
    width = be32(head + 16);
    height = be32(head + 20);
    return emptySide(width, height);
}

headerVerdict checkPng(byteSource& source, std::uint64_t maxPixels)
{
    std::uint32_t width = 0, height = 0;
    const std::string problem = readPngSize(source, 0, width, height);
    if (!problem.empty())
        return malformed(problem);
    return singlePicture(width, height, maxPixels);
}

// libpng reads through the IEND chunk; the file may not end first.
bool pngEnd(byteSource& source, std::uint64_t start, std::uint64_t& end)
{
    std::uint64_t at = start + 8;
    for (;;) {
        byte head[8];
        if (!readExact(source, at, head, sizeof head))
            return false;
        const std::uint32_t length = be32(head);
        if (length > 0x7FFFFFFF || !holds(source, at, 12 + std::uint64_t(length)))
            return false;
        at += 12 + std::uint64_t(length);
        if (std::memcmp(head + 4, "IEND", 4) == 0) {
            end = at;
            return true;
        }
    }
}

// ---------------------------------------------------------------------------
// JPEG: the frame header gives the size. libjpeg fills a picture whose data
// ends early with grey and only warns, so the end-of-image marker must come
// after the first scan.

bool isFrameMarker(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The next marker the way libjpeg finds it: bytes before an FF are skipped,
// as are fill FFs and stuffed FF 00 pairs. -1 at the end of the file.
int nextJpegMarker(cursor& in)
{
    for (;;) {
        int c = in.get();
        while (c >= 0 && c != 0xFF)
            c = in.get();
        while (c == 0xFF)
            c = in.get();
        if (c != 0x00)
            return c;
    }
}

headerVerdict checkJpeg(byteSource& source, std::uint64_t maxPixels)
{
    cursor in(source);
    if (in.get() != 0xFF || in.get() != 0xD8)
        return malformed("the file does not start with a start-of-image marker");
    frameTally tally(maxPixels);
    bool haveFrame = false;
    for (;;) {
        const int marker = nextJpegMarker(in);
        if (marker < 0)
            return tally.refuse(
                haveFrame ? "the file ends before the first scan" : "the file ends before the frame header");
        if (marker == 0xD8)
            return tally.refuse("the file has a second start-of-image marker");
        if (marker == 0xD9)
            return tally.refuse(
                haveFrame ? "the end-of-image marker comes before the first scan" : "the file has no frame header");
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        byte field[2];
        if (!in.read(field, 2))
            return tally.refuse("the file ends inside a marker segment");
        const std::uint16_t length = be16(field);
        if (length < 2)
            return tally.refuse("a marker segment is shorter than its length field");
        if (isFrameMarker(marker)) {
            if (haveFrame)
                return tally.refuse("the file has a second frame header");
            byte frame[5];
            if (length < 8 || !in.read(frame, sizeof frame))
                return malformed("the frame header is cut short");
            in.skip(length - 2u - sizeof frame);
            const std::uint16_t height = be16(frame + 1), width = be16(frame + 3);
            const std::string empty = emptySide(width, height);
            if (!empty.empty())
                return malformed(empty);
            if (!tally.admit(width, height))
                return tally.verdict();
            haveFrame = true;
        } else if (marker == 0xDA) {
            if (!haveFrame)
                return malformed("the scan starts before the frame header");
            in.skip(length - 2u);
            break;
        } else {
            in.skip(length - 2u);
        }
    }
    if (!in.findAfterRun(0xFF, 0xD9))
        return tally.refuse("the file ends before the end-of-image marker");
    return tally.verdict();
}

// ---------------------------------------------------------------------------
// GIF. The toolkit's decoder keeps every frame of an animation (GIF89a and
// later; only the first of older files) at a byte a pixel, so they all count.
// Its frame reader trusts the image block's size and code size, and the
// stream position it leaves depends on where the LZW data stops, so the
// compressed data is followed code by code (lengths only, no pixels).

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
        animated = std::memcmp(header + 3, "89a", 3) >= 0;
        screenWidth = le16(header + 6);
        screenHeight = le16(header + 8);
        if (animated && (screenWidth == 0 || screenHeight == 0))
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
                if (!animated)
                    return restOfStill();
            }
            // Any other byte is skipped by the decoder, one at a time.
        }
    }

    headerVerdict endOfFile()
    {
        if (tally.frames() == 0)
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
        if (animated && tally.frames() == 0) {
            screenWidth = std::max(screenWidth, width);
            screenHeight = std::max(screenHeight, height);
        } else if (animated && (width > screenWidth || height > screenHeight)) {
            problem = "an image block is larger than the logical screen";
            return false;
        }
        if (tally.frames() == maxAnimationFrames) {
            problem = "the animation has more than " + number(maxAnimationFrames) + " frames";
            return false;
        }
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
        problem = lzwProblem(followLzwData(in, rootBits, std::uint64_t(width) * height), tally.frames() == 1);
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

    // After the first frame of an older GIF the decoder only skips what
    // follows, but it fails if that is cut short.
    headerVerdict restOfStill()
    {
        for (;;) {
            const int type = in.get();
            if (type < 0)
                return tally.refuse("the file ends before the GIF trailer");
            if (type == gifTrailer)
                return tally.verdict();
            if (type == gifExtension) {
                if (in.get() < 0 || !skipGifSubBlocks(in))
                    return tally.refuse("the file ends inside an extension block");
            } else if (type == gifImage) {
                byte descriptor[9];
                if (!in.read(descriptor, sizeof descriptor))
                    return tally.refuse("the file ends inside an image descriptor");
                if (descriptor[8] & 0x80)
                    in.skip(3u * (2u << (descriptor[8] & 7)));
                if (in.get() < 0 || !skipGifSubBlocks(in))
                    return tally.refuse("the file ends inside an image block");
            } else if (type != 0) {
                return tally.verdict();
            }
        }
    }

    cursor in;
    frameTally tally;
    bool animated = false;
    unsigned screenWidth = 0, screenHeight = 0;
};

headerVerdict checkGif(byteSource& source, std::uint64_t maxPixels) { return gifWalk(source, maxPixels).run(); }

// ---------------------------------------------------------------------------
// BMP and the bitmaps inside icons: wxBMPHandler::LoadDib.

constexpr std::int32_t biRgb = 0, biRle8 = 1, biRle4 = 2, biBitfields = 3;

struct dibInfo {
    std::int64_t width = 0, height = 0; // as the loader has them: halved for icons, sign kept
    int bitsPerPixel = 0;
    std::int32_t compression = biRgb;
    std::int64_t colours = 0;      // palette entries the loader fills
    std::uint64_t pixelStart = 0;  // where it starts on the pixel data
    bool refusedByDecoder = false; // it gives up before allocating
};

bool knownDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

bool compressionFitsDepth(std::int32_t compression, int bits)
{
    switch (compression) {
    case biRgb:
        return true;
    case biRle8:
        return bits == 8;
    case biRle4:
        return bits == 4;
    case biBitfields:
        return bits == 16 || bits == 32;
    }
    return false;
}

// Follows the loader up to the pixel data. `start` is where it begins: the
// "BM" of a file, or an icon entry's own header. Returns a reason when the
// file ends inside the header.
std::string readDibHeader(byteSource& source, std::uint64_t start, bool iconEntry, dibInfo& dib)
{
    const char* const cut = "the file ends inside the bitmap header";
    byte field[18];
    std::uint64_t at = start;
    std::int64_t dataOffset = 0;
    std::int32_t headerSize;
    if (!iconEntry) {
        if (!readExact(source, at, field, 18))
            return cut;
        dataOffset = std::int32_t(le32(field + 10));
        headerSize = std::int32_t(le32(field + 14));
        at += 18;
    } else {
        if (!readExact(source, at, field, 4))
            return cut;
        headerSize = std::int32_t(le32(field));
        at += 4;
    }
    const bool coreHeader = headerSize == 12;
    std::int32_t height;
    if (coreHeader) {
        if (!readExact(source, at, field, 4))
            return cut;
        dib.width = std::int16_t(le16(field));
        height = std::int16_t(le16(field + 2));
        at += 4;
    } else {
        if (!readExact(source, at, field, 8))
            return cut;
        dib.width = std::int32_t(le32(field));
        height = std::int32_t(le32(field + 4));
        at += 8;
    }
    dib.height = iconEntry ? height / 2 : height;
    if (dib.width > 32767 || dib.height > 32767) {
        dib.refusedByDecoder = true;
        return {};
    }
    if (!readExact(source, at, field, 4))
        return cut;
    at += 4;
    dib.bitsPerPixel = le16(field + 2);
    if (!knownDepth(dib.bitsPerPixel)) {
        dib.refusedByDecoder = true;
        return {};
    }
    if (!coreHeader) {
        if (!readExact(source, at, field, 16))
            return cut;
        at += 16;
        dib.compression = std::int32_t(le32(field));
        if (!compressionFitsDepth(dib.compression, dib.bitsPerPixel)) {
            dib.refusedByDecoder = true;
            return {};
        }
        if (!readExact(source, at, field, 8))
            return cut;
        at += 8;
        dib.colours = std::int32_t(le32(field));
        if (dib.colours < 0 || dib.colours > 256) {
            dib.refusedByDecoder = true;
            return {};
        }
        std::int64_t headerRead = 40;
        if (dib.compression == biBitfields) {
            if (!readExact(source, at, field, 16))
                return cut;
            at += 16;
            headerRead += 16;
        }
        if (headerSize > headerRead)
            at += std::uint64_t(headerSize - headerRead);
    }
    std::int64_t bytesRead = 14 + std::int64_t(headerSize);
    if (dib.colours == 0 && dib.bitsPerPixel < 16)
        dib.colours = std::int64_t(1) << dib.bitsPerPixel;
    if (dib.colours != 0) {
        const std::uint64_t table = std::uint64_t(dib.colours) * (coreHeader ? 3 : 4);
        if (!holds(source, at, table))
            return "the file ends inside the colour table";
        at += table;
        bytesRead += std::int64_t(table);
    }
    if (bytesRead < dataOffset)
        at = saturatingAdd(at, std::uint64_t(dataOffset - bytesRead));
    dib.pixelStart = at;
    return {};
}

// The loader's pixel loops, followed where they can go wrong. Its run-length
// loops write wherever the runs and deltas point, and every indexed path
// reads the palette without checking the index against its size.
class dibPixelWalk {
public:
    dibPixelWalk(byteSource& file, const dibInfo& header)
        : dib(header), rows(header.height < 0 ? -header.height : header.height), in(file, header.pixelStart)
    {
    }

    // Where the loader stops reading; false when it must not be decoded
    // (problem set) or when the file ends first (problem empty).
    bool run(bool withIconMask, std::uint64_t& end)
    {
        const bool runLength = dib.compression == biRle8 || dib.compression == biRle4;
        if (runLength) {
            if (!runLengthData())
                return false;
        } else if (dib.bitsPerPixel <= 8 && dib.colours < (std::int64_t(1) << dib.bitsPerPixel)) {
            if (!indexedRows())
                return false;
        } else if (!plainRows(dib.bitsPerPixel)) {
            return false;
        }
        if (withIconMask && !plainRows(1))
            return false;
        end = std::min(in.position(), in.size());
        return true;
    }

    std::string problem;

private:
    std::int64_t lineSize(int bits) const { return (dib.width * bits + 31) / 32 * 4; }
    std::int64_t rowBytes(int bits) const { return (dib.width * bits + 7) / 8; }

    // Rows the loader reads whole without looking at their values; the
    // padding of the last row may be missing.
    bool plainRows(int bits)
    {
        const std::uint64_t start = in.position();
        const std::uint64_t needed = std::uint64_t((rows - 1) * lineSize(bits) + rowBytes(bits));
        if (start > in.size() || needed > in.size() - start)
            return false;
        in.seek(start + std::uint64_t(rows * lineSize(bits)));
        return true;
    }

    bool indexedRows()
    {
        const int bits = dib.bitsPerPixel, mask = (1 << bits) - 1;
        const std::int64_t colours = dib.colours, width = dib.width;
        for (std::int64_t row = 0; row < rows; ++row) {
            std::int64_t column = 0;
            for (std::uint64_t left = std::uint64_t(rowBytes(bits)); left > 0;) {
                const byte* data = nullptr;
                const std::size_t piece = in.take(left, data);
                if (piece == 0)
                    return false;
                left -= piece;
                for (std::size_t i = 0; i < piece; ++i) {
                    for (int shift = 8 - bits; shift >= 0 && column < width; shift -= bits, ++column) {
                        const int index = (data[i] >> shift) & mask;
                        if (index >= colours)
                            return colourInPalette(index);
                    }
                }
            }
            in.skip(std::uint64_t(lineSize(bits) - rowBytes(bits)));
        }
        return true;
    }

    bool colourInPalette(int index)
    {
        if (index < dib.colours)
            return true;
        problem = "a pixel uses colour " + number(unsigned(index)) + " of a " + number(std::uint64_t(dib.colours))
            + "-colour palette";
        return false;
    }

    // A run of `count` pixels on `line` from `column`, as the loader writes
    // it: three bytes a pixel at (line * width + column) into its buffer.
    bool runFits(std::int64_t line, std::int64_t column, std::int64_t count)
    {
        const std::int64_t first = line * dib.width + column;
        if (first >= 0 && first + count <= dib.width * rows)
            return true;
        problem = "the run-length data writes outside the picture";
        return false;
    }

    bool runLengthData()
    {
        const bool fourBits = dib.compression == biRle4;
        for (std::int64_t row = 0; row < rows; ++row) {
            std::int64_t line = dib.height > 0 ? rows - 1 - row : row;
            for (std::int64_t column = 0; column < dib.width;) {
                const int first = in.get();
                const int second = in.get();
                if (first < 0 || second < 0)
                    return false;
                if (first != 0) {
                    const std::int64_t count = std::min<std::int64_t>(first, dib.width - column);
                    const int high = fourBits ? second >> 4 : second, low = fourBits ? second & 0x0F : second;
                    if (!runFits(line, column, count) || !colourInPalette(high)
                        || (count > 1 && !colourInPalette(low)))
                        return false;
                    column += count;
                } else if (second == 0) {
                    if (column != 0)
                        column = dib.width;
                } else if (second == 1) {
                    column = dib.width;
                    row = rows;
                } else if (second == 2) {
                    const int across = in.get();
                    const int down = across < 0 ? -1 : in.get();
                    if (down < 0)
                        return false;
                    column += across;
                    row += down;
                    line = dib.height > 0 ? rows - 1 - row : row;
                } else if (!absoluteRun(second, fourBits, line, column)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Pixels given one by one; the loader writes them all, past the end of
    // the row if the count says so.
    bool absoluteRun(int count, bool fourBits, std::int64_t line, std::int64_t& column)
    {
        int value = 0;
        for (int k = 0; k < count; ++k, ++column) {
            if (!fourBits || k % 2 == 0) {
                value = in.get();
                if (value < 0)
                    return false;
            }
            const int index = !fourBits ? value : k % 2 == 0 ? value >> 4 : value & 0x0F;
            if (!runFits(line, column, 1) || !colourInPalette(index))
                return false;
        }
        const int bytesRead = fourBits ? (count + 1) / 2 : count;
        return bytesRead % 2 == 0 || in.get() >= 0;
    }

    const dibInfo& dib;
    std::int64_t rows;
    cursor in;
};

// One bitmap as the loader takes it; an icon's bitmap has a 1-bit mask after it.
pictureStep checkDib(byteSource& source, std::uint64_t start, bool iconEntry, frameTally& tally)
{
    dibInfo dib;
    const std::string cut = readDibHeader(source, start, iconEntry, dib);
    if (!cut.empty())
        return stepMalformed(cut);
    const std::int64_t rows = dib.height < 0 ? -dib.height : dib.height;
    if (dib.refusedByDecoder) {
        if (dib.width > 0 && rows > 0 && !tally.admit(std::uint64_t(dib.width), std::uint64_t(rows)))
            return stepTooLarge();
        return stepFails();
    }
    if (dib.width <= 0)
        return stepMalformed(dib.width == 0 ? "the picture is 0 pixels wide" : "the picture's width is negative");
    if (rows == 0)
        return stepMalformed("the picture is 0 pixels high");
    if (!tally.admit(std::uint64_t(dib.width), std::uint64_t(rows)))
        return stepTooLarge();
    dibPixelWalk walk(source, dib);
    std::uint64_t end = 0;
    if (!walk.run(iconEntry, end))
        return walk.problem.empty() ? stepFails() : stepMalformed(walk.problem);
    return stepDecodes(end);
}

headerVerdict checkBmp(byteSource& source, std::uint64_t maxPixels)
{
    frameTally tally(maxPixels);
    return verdictAfter(checkDib(source, 0, false, tally), tally);
}

// ---------------------------------------------------------------------------
// ICO and CUR. For index -1 wxICOHandler decodes one entry: the widest, then
// the one with most colours, by the directory's one-byte fields (a later
// entry wins a tie). The size that counts is in that entry's own bitmap
// header or PNG.

pictureStep checkPngIcon(byteSource& source, std::uint64_t at, frameTally& tally)
{
    std::uint32_t width = 0, height = 0;
    const std::string problem = readPngSize(source, at, width, height);
    if (!problem.empty())
        return stepMalformed(problem);
    if (!tally.admit(width, height))
        return stepTooLarge();
    std::uint64_t end = 0;
    if (!pngEnd(source, at, end))
        return stepFails();
    return stepDecodes(end);
}

// `base` is where the icon directory starts: 0 in an icon file, the chunk's
// data in an ANI file. Entry offsets count from there.
pictureStep checkIconAt(byteSource& source, std::uint64_t base, frameTally& tally)
{
    const char* const cut = "the file ends inside the icon directory";
    byte directory[6];
    if (!readExact(source, base, directory, sizeof directory))
        return stepMalformed(cut);
    const unsigned count = le16(directory + 4);
    if (count == 0)
        return stepMalformed("the icon directory is empty");
    cursor in(source, base + sizeof directory);
    unsigned widest = 0, mostColours = 0;
    std::uint32_t chosenOffset = 0;
    for (unsigned i = 0; i < count; ++i) {
        byte entry[16];
        if (!in.read(entry, sizeof entry))
            return stepMalformed(cut);
        const unsigned width = entry[0] ? entry[0] : 256, colours = entry[2] ? entry[2] : 255;
        if (width >= widest && colours >= mostColours) {
            widest = width;
            mostColours = colours;
            chosenOffset = le32(entry + 12);
        }
    }
    const std::uint64_t at = base + chosenOffset;
    byte signature[8];
    if (!readExact(source, at, signature, sizeof signature))
        return stepMalformed("the icon's picture lies outside the file");
    if (std::memcmp(signature, pngSignature, sizeof signature) == 0)
        return checkPngIcon(source, at, tally);
    return checkDib(source, at, true, tally);
}

headerVerdict checkIcon(byteSource& source, std::uint64_t maxPixels)
{
    frameTally tally(maxPixels);
    return verdictAfter(checkIconAt(source, 0, tally), tally);
}

// ---------------------------------------------------------------------------
// ANI. wxANIDecoder keeps the picture of every `icon` chunk. The animation's
// first step shows the icon its sequence names, and the decoder indexes its
// list of icons with that number unchecked. Its chunk walk goes on from
// wherever an icon's decoding stopped, and it reads `rate` and `seq ` chunks
// by the step count, not by their length; this walk does the same.

class aniWalk {
public:
    aniWalk(byteSource& file, std::uint64_t limit) : source(file), in(file), tally(limit) {}

    headerVerdict run()
    {
        byte id[4];
        if (!in.read(id, sizeof id) || std::memcmp(id, "RIFF", 4) != 0)
            return malformed("the file does not start with RIFF");
        for (;;) {
            byte field[4];
            if (!in.read(field, sizeof field))
                return decoderGivesUp();
            std::uint32_t length = le32(field);
            if (length % 2 == 1)
                ++length;
            headerVerdict stop;
            if (!chunk(id, length, stop))
                return stop;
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
        if (is(id, "RIFF") || is(id, "LIST")) {
            if (!in.read(field, sizeof field))
                return stopWith(decoderGivesUp(), stop);
        } else if (is(id, "anih")) {
            return aniHeader(length, stop);
        } else if (is(id, "rate") || is(id, "seq ")) {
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
        if (frames < 0 || std::uint64_t(frames) > maxAnimationFrames)
            return stopWith(tally.refuse("the animation declares " + std::to_string(frames) + " frames"), stop);
        return true;
    }

    bool icon(headerVerdict& stop)
    {
        if (icons == maxAnimationFrames)
            return stopWith(tally.refuse("the animation has more than " + number(maxAnimationFrames) + " icons"), stop);
        const pictureStep step = checkIconAt(source, in.position(), tally);
        switch (step.outcome) {
        case pictureStep::kind::decodes:
            ++icons;
            in.seek(step.end);
            return true;
        case pictureStep::kind::malformed:
            return stopWith(tally.refuse("icon " + number(icons + 1) + ": " + step.reason), stop);
        case pictureStep::kind::tooLarge:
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
        std::int64_t shown = haveSequence ? firstStepIcon : -1;
        if (shown == -1 && steps == icons)
            shown = 0;
        if (shown == -1)
            return tally.refuse("the first step shows no icon: " + number(steps) + " steps, " + number(icons)
                + " icons and no sequence");
        if (std::uint32_t(shown) >= icons)
            return tally.refuse("the first step shows icon " + number(std::uint32_t(shown)) + " of " + number(icons));
        return tally.verdict();
    }

    byteSource& source;
    cursor in;
    frameTally tally;
    std::uint32_t steps = 0;
    std::uint64_t icons = 0;
    std::int32_t frameWidth = 0, frameHeight = 0;
    std::int32_t firstStepIcon = -1;
    bool haveSequence = false;
};

headerVerdict checkAni(byteSource& source, std::uint64_t maxPixels) { return aniWalk(source, maxPixels).run(); }

// ---------------------------------------------------------------------------
// PNM. wxPNMHandler reads the header through a text stream: the rest of the
// magic number's line is skipped, comments are taken only before the magic
// number, after its line and before the maximum value (each comment line a
// level of recursion), and each number is one word given to strtoul and then
// narrowed, the maximum value to 16 bits. It divides by the maximum value.
// Anything but plain ASCII is refused, as the text stream's decoding of
// other bytes depends on the locale.

constexpr std::uint64_t pnmHeaderLimit = 1 << 20;
constexpr int pnmCommentRun = 1000;

// What strtoul makes of a word.
struct textNumber {
    bool digits = false, negative = false, overflow = false;
    std::uint64_t magnitude = 0;

    std::uint64_t value() const
    {
        if (!digits)
            return 0;
        if (overflow)
            return UINT64_MAX;
        return negative ? 0 - magnitude : magnitude;
    }

    void addDigit(int c)
    {
        const unsigned digit = unsigned(c - '0');
        if (magnitude > (UINT64_MAX - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
        digits = true;
    }
};

bool isCSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// strtoul's grammar fed a character at a time: space, a sign, digits.
class strtoulScan {
public:
    void feed(int c)
    {
        if (stage == stopped)
            return;
        if (stage == leading) {
            if (isCSpace(c))
                return;
            if (c == '+' || c == '-') {
                result.negative = c == '-';
                stage = signSeen;
                return;
            }
        }
        if (isDigit(c)) {
            result.addDigit(c);
            stage = inDigits;
        } else {
            stage = stopped;
        }
    }

    textNumber result;

private:
    enum { leading, signSeen, inDigits, stopped } stage = leading;
};

class pnmHeaderReader {
public:
    explicit pnmHeaderReader(byteSource& source) : in(source) {}

    int get()
    {
        if (ended || !problem.empty())
            return -1;
        if (in.position() >= pnmHeaderLimit) {
            problem = "the header is longer than 1 MiB";
            return -1;
        }
        const int c = in.get();
        if (c < 0)
            ended = true;
        else if (c == 0 || c >= 0x80)
            problem = "the header has a byte that is not plain ASCII";
        return ended || !problem.empty() ? -1 : c;
    }

    void skipLine()
    {
        for (;;) {
            const int c = get();
            if (c < 0 || c == '\n')
                return;
            if (c == '\r') {
                if (in.peek() == '\n')
                    get();
                return;
            }
        }
    }

    void skipComments()
    {
        for (int lines = 0; problem.empty() && !ended && in.peek() == '#'; ++lines) {
            if (lines == pnmCommentRun) {
                problem = "the header has more than " + std::to_string(pnmCommentRun) + " comment lines in a row";
                return;
            }
            skipLine();
        }
    }

    textNumber word()
    {
        int c;
        do
            c = get();
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
        strtoulScan scan;
        while (c >= 0) {
            scan.feed(c);
            c = get();
            if (c == ' ' || c == '\t' || c == '\n')
                break;
            if (c == '\r') {
                endedByLoneCr = in.peek() != '\n';
                if (!endedByLoneCr)
                    get();
                return scan.result;
            }
        }
        endedByLoneCr = false;
        return scan.result;
    }

    // Whether the last word ended in a CR not followed by LF. The toolkit's
    // text reader has then already taken the character after the CR, and the
    // comment check, which looks at the file itself, cannot see it.
    bool endedByLoneCr = false;

    std::uint64_t position() const { return in.position(); }

    std::string problem;

private:
    cursor in;
    bool ended = false;
};

std::string pnmNumberProblem(const textNumber& n, const std::string& name)
{
    if (!n.digits)
        return "the header has no " + name;
    if (n.negative && n.magnitude != 0)
        return "the " + name + " is negative";
    return {};
}

std::string pnmMaximumProblem(const textNumber& maximum)
{
    const std::string problem = pnmNumberProblem(maximum, "maximum value");
    if (!problem.empty())
        return problem;
    if (maximum.overflow || maximum.magnitude > 65535)
        return "the maximum value is above 65535";
    if (maximum.magnitude == 0)
        return "the maximum value is 0";
    return {};
}

headerVerdict checkPnm(byteSource& source, std::uint64_t maxPixels)
{
    pnmHeaderReader reader(source);
    reader.skipComments();
    const int p = reader.get(), kind = reader.get();
    if (!reader.problem.empty())
        return malformed(reader.problem);
    if (p != 'P' || kind < '1' || kind > '6')
        return malformed("the file does not start with P1 to P6");
    reader.skipLine();
    reader.skipComments();
    const textNumber widthWord = reader.word(), heightWord = reader.word();
    const bool hasMaximum = kind != '1' && kind != '4';
    textNumber maximum;
    // After a lone CR the toolkit's text reader holds the next character
    // back; when that was the file's last, the comment check meets the end of
    // the file, which fails the stream, and the maximum value reads as 0.
    const bool maximumUnread = reader.endedByLoneCr && reader.position() + 1 >= source.size();
    if (hasMaximum && !maximumUnread) {
        if (!reader.endedByLoneCr)
            reader.skipComments();
        maximum = reader.word();
    }
    if (!reader.problem.empty())
        return malformed(reader.problem);
    std::string problem = pnmNumberProblem(widthWord, "width");
    if (problem.empty())
        problem = pnmNumberProblem(heightWord, "height");
    const std::uint32_t width = std::uint32_t(widthWord.value()), height = std::uint32_t(heightWord.value());
    if (problem.empty())
        problem = emptySide(width, height);
    if (!problem.empty())
        return malformed(problem);
    frameTally tally(maxPixels);
    if (!tally.admit(width, height))
        return tally.verdict();
    if (hasMaximum && !(problem = pnmMaximumProblem(maximum)).empty())
        return tally.refuse(problem);
    // The raw forms are read in one go into a cleared picture, silently
    // leaving black where the file ends.
    const std::uint64_t samples = std::uint64_t(width) * height * (kind == '6' ? 3 : 1);
    if ((kind == '5' || kind == '6') && !holds(source, reader.position(), samples))
        return tally.refuse("the file ends before the picture data does");
    return tally.verdict();
}

// ---------------------------------------------------------------------------
// PCX. wxPCXHandler allocates one scan line of bytes-per-line times planes
// and takes the width's worth of pixels from each plane of it. It reads only
// 8-bit pictures of one or three planes, version 5 or later.

headerVerdict checkPcx(byteSource& source, std::uint64_t maxPixels)
{
    byte header[128];
    if (!readExact(source, 0, header, sizeof header))
        return malformed("the file ends inside the 128-byte header");
    const std::int64_t width = std::int64_t(le16(header + 8)) - le16(header + 4) + 1;
    const std::int64_t height = std::int64_t(le16(header + 10)) - le16(header + 6) + 1;
    if (width <= 0)
        return malformed("the right edge is left of the left edge");
    if (height <= 0)
        return malformed("the bottom edge is above the top edge");
    frameTally tally(maxPixels);
    if (!tally.admit(std::uint64_t(width), std::uint64_t(height)))
        return tally.verdict();
    const int version = header[1], bits = header[3], planes = header[65];
    const bool decoded = version >= 5 && bits == 8 && (planes == 1 || planes == 3);
    if (decoded && le16(header + 66) < width)
        return tally.refuse("the line length does not cover the width");
    return tally.verdict();
}

// ---------------------------------------------------------------------------
// TGA. wxTGAHandler fills its palette from the colour map's first entry
// index on, though the table only holds the map's length; looks an indexed
// picture's colours up in a palette it never loaded when there is no colour
// map; writes alpha for 16- and 32-bit pixels through a pointer it sets only
// when the pixels or the colour map have alpha; and reads raw pixel data
// without checking that it is all there.

std::string tgaProblem(const byteSource& source, const byte* header, std::uint64_t pixels)
{
    const int idLength = header[0], colourType = header[1], imageType = header[2];
    const unsigned mapStart = le16(header + 3), mapLength = le16(header + 5);
    const int mapBits = header[7], bits = header[16];
    const bool readable = (colourType == 0 || colourType == 1) && imageType != 0 && imageType != 32
        && imageType != 33 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool mapped = colourType == 1;
    if (!readable || (mapped && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32))
        return {};
    if (mapped && mapLength > 0 && mapStart > 0)
        return "the colour map starts at entry " + number(mapStart);
    const bool indexed = imageType == 1 || imageType == 9;
    const bool truecolour = imageType == 2 || imageType == 10;
    const bool grey = imageType == 3 || imageType == 11;
    if (indexed && !mapped && mapLength > 0 && (bits == 8 || bits == 16))
        return "an indexed picture declares colours but has no colour map";
    const bool writesAlpha = ((indexed || grey) && bits == 16) || (truecolour && (bits == 16 || bits == 32));
    if (writesAlpha && mapped && (mapBits == 15 || mapBits == 24))
        return "the pixels have alpha but the colour map has none";
    const bool decoded = ((indexed || grey) && (bits == 8 || bits == 16)) || (truecolour && bits != 8);
    if (decoded && imageType < 9) {
        const std::uint64_t map = mapped ? std::uint64_t(mapLength) * (mapBits == 15 ? 2 : mapBits / 8) : 0;
        if (!holds(source, 18 + std::uint64_t(idLength) + map, pixels * unsigned(bits / 8)))
            return "the file ends before the picture data does";
    }
    return {};
}

headerVerdict checkTga(byteSource& source, std::uint64_t maxPixels)
{
    byte header[18];
    if (!readExact(source, 0, header, sizeof header))
        return malformed("the file ends inside the 18-byte header");
    // The decoder takes the origin off the size.
    const std::int64_t width = std::int64_t(le16(header + 12)) - le16(header + 8);
    const std::int64_t height = std::int64_t(le16(header + 14)) - le16(header + 10);
    if (width < 0 || height < 0)
        return malformed(width < 0 ? "the x origin lies beyond the width" : "the y origin lies beyond the height");
    const std::string empty = emptySide(std::uint64_t(width), std::uint64_t(height));
    if (!empty.empty())
        return malformed(empty);
    frameTally tally(maxPixels);
    if (!tally.admit(std::uint64_t(width), std::uint64_t(height)))
        return tally.verdict();
    const std::string problem = tgaProblem(source, header, std::uint64_t(width * height));
    return problem.empty() ? tally.verdict() : tally.refuse(problem);
}

// ---------------------------------------------------------------------------
// TIFF. libtiff opens the first directory (the toolkit asks for image 0 when
// given -1); its width and length tags give the size. The first of duplicated
// tags counts, and a single value of any integer type is accepted.

class tiffReader {
public:
    tiffReader(byteSource& file, bool littleEndian, bool bigTiff) : source(file), little(littleEndian), big(bigTiff) {}

    std::uint16_t u16(const byte* p) const { return little ? le16(p) : be16(p); }
    std::uint32_t u32(const byte* p) const { return little ? le32(p) : be32(p); }
    std::uint64_t u64(const byte* p) const { return little ? le64(p) : be64(p); }

    std::size_t countSize() const { return big ? 8 : 2; }
    std::size_t entrySize() const { return big ? 20 : 12; }

    // A width or length entry's value, or why libtiff would refuse it.
    std::string dimension(const byte* entry, std::uint64_t& value) const
    {
        const unsigned type = u16(entry + 2);
        const std::uint64_t count = big ? u64(entry + 4) : u32(entry + 4);
        const byte* field = entry + (big ? 12 : 8);
        if (count != 1)
            return " has " + number(count) + " values";
        const std::size_t size = typeSize(type);
        if (size == 0)
            return " is not an integer";
        byte stored[8];
        if (size > (big ? 8u : 4u)) {
            if (!readExact(source, u32(field), stored, size))
                return " lies outside the file";
            field = stored;
        }
        return decode(type, field, value);
    }

private:
    static std::size_t typeSize(unsigned type)
    {
        switch (type) {
        case 1: case 6: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 13: return 4;
        case 16: case 17: case 18: return 8;
        }
        return 0;
    }

    std::string decode(unsigned type, const byte* field, std::uint64_t& value) const
    {
        std::int64_t signedValue = 0;
        switch (type) {
        case 1: value = field[0]; return {};
        case 3: value = u16(field); return {};
        case 4: case 13: value = u32(field); return {};
        case 16: case 18: value = u64(field); break;
        case 6: signedValue = std::int8_t(field[0]); break;
        case 8: signedValue = std::int16_t(u16(field)); break;
        case 9: signedValue = std::int32_t(u32(field)); break;
        case 17: signedValue = std::int64_t(u64(field)); break;
        }
        if (type == 6 || type == 8 || type == 9 || type == 17) {
            if (signedValue < 0)
                return " is negative";
            value = std::uint64_t(signedValue);
        }
        if (value > UINT32_MAX)
            return " is beyond 32 bits";
        return {};
    }

    byteSource& source;
    bool little, big;
};

headerVerdict checkTiff(byteSource& source, std::uint64_t maxPixels)
{
    byte head[16];
    if (!readExact(source, 0, head, 8))
        return malformed("the file ends inside the TIFF header");
    const bool little = head[0] == 'I' && head[1] == 'I';
    if (!little && !(head[0] == 'M' && head[1] == 'M'))
        return malformed("the byte order is neither II nor MM");
    const unsigned version = little ? le16(head + 2) : be16(head + 2);
    if (version != 42 && version != 43)
        return malformed("the version is neither 42 nor 43");
    const bool big = version == 43;
    const tiffReader tiff(source, little, big);
    std::uint64_t directory = tiff.u32(head + 4);
    if (big) {
        if (!readExact(source, 0, head, 16))
            return malformed("the file ends inside the TIFF header");
        if (tiff.u16(head + 4) != 8 || tiff.u16(head + 6) != 0)
            return malformed("the BigTIFF offsets are not 8 bytes");
        directory = tiff.u64(head + 8);
    }
    if (directory == 0)
        return malformed("the file has no image directory");
    const char* const cut = "the file ends inside the first image directory";
    byte field[8];
    if (!readExact(source, directory, field, tiff.countSize()))
        return malformed(cut);
    const std::uint64_t entries = big ? tiff.u64(field) : tiff.u16(field);
    if (entries > 65535)
        return malformed("the first image directory has " + number(entries) + " entries");
    cursor in(source, directory + tiff.countSize());
    std::uint64_t size[2] = {0, 0};
    bool found[2] = {false, false};
    const char* const names[2] = {"the width", "the height"};
    for (std::uint64_t i = 0; i < entries; ++i) {
        byte entry[20];
        if (!in.read(entry, tiff.entrySize()))
            return malformed(cut);
        const unsigned tag = tiff.u16(entry);
        if ((tag != 256 && tag != 257) || found[tag - 256])
            continue;
        found[tag - 256] = true;
        const std::string problem = tiff.dimension(entry, size[tag - 256]);
        if (!problem.empty())
            return malformed(names[tag - 256] + problem);
    }
    if (!found[0] || !found[1])
        return malformed(std::string("the first image has no ") + (found[0] ? "height" : "width"));
    return singlePicture(size[0], size[1], maxPixels);
}

// ---------------------------------------------------------------------------
// IFF. wxIFFDecoder reads ILBM only (PBM is sized and left to it). At the
// BODY chunk it divides by the row size and the plane count, sizes its
// palette as 1 << planes, reads the palette's first entry for 24-bit and
// HAM8 pictures, marks the BMHD's transparent colour in the palette whatever
// its size, and unpacks with a loop that walks on past the chunk over
// 0x80 bytes.

struct bitmapHeader {
    unsigned width = 0, height = 0, planes = 0, compression = 0, transparent = 0;
    bool seen = false;
};

std::string unpackProblem(byteSource& source, std::uint64_t data, std::int64_t length, std::int64_t room)
{
    cursor in(source, data);
    const char* const past = "the packed picture data runs past the end of the file";
    while (length > 0 && room > 0) {
        const int code = in.get();
        if (code < 0)
            return past;
        if (code < 0x80) {
            const int count = code + 1;
            if (length > count && room >= count) {
                if (in.remaining() < unsigned(count))
                    return past;
                in.skip(unsigned(count));
                length -= count + 1;
                room -= count;
            } else {
                length = 0;
            }
        } else if (code > 0x80) {
            const int count = 0x81 - (code & 0x7F);
            if (room >= count) {
                if (in.get() < 0)
                    return past;
                length -= 2;
                room -= count;
            } else {
                length = 0;
            }
        }
    }
    if (room > 0)
        return "the packed picture data is shorter than the picture";
    return {};
}

class iffWalk {
public:
    iffWalk(byteSource& file, std::uint64_t limit, bool interleaved) : source(file), maxPixels(limit), ilbm(interleaved)
    {
    }

    headerVerdict run()
    {
        std::uint64_t at = 12;
        while (holds(source, at, 8)) {
            byte chunk[8];
            readExact(source, at, chunk, sizeof chunk);
            const std::uint64_t length = (std::uint64_t(be32(chunk + 4)) + 1) & 0xFFFFFFFEu;
            const std::uint64_t data = at + 8;
            const bool truncated = !holds(source, data, length);
            if (is(chunk, "BMHD")) {
                byte fields[14];
                if (length < sizeof fields || truncated || !readExact(source, data, fields, sizeof fields))
                    return malformed("the BMHD chunk is cut short");
                header = {be16(fields), be16(fields + 2), fields[8], fields[10], be16(fields + 12), true};
                if (!ilbm)
                    return singlePicture(header.width, header.height, maxPixels);
            } else if (ilbm && is(chunk, "CMAP")) {
                if (truncated)
                    return malformed("the file ends inside the CMAP chunk");
                mapColours = length / 3;
            } else if (ilbm && is(chunk, "CAMG")) {
                byte modes[4];
                if (length < 4 || truncated || !readExact(source, data, modes, sizeof modes))
                    return malformed("the CAMG chunk is cut short");
                viewModes = be32(modes);
                haveViewModes = true;
            } else if (ilbm && is(chunk, "BODY")) {
                if (!header.seen)
                    return malformed("the BODY chunk comes before the BMHD chunk");
                return body(data, length, truncated);
            }
            at = data + length;
        }
        return malformed(ilbm ? "the file has no BODY chunk" : "the file has no BMHD chunk");
    }

private:
    enum class planeLayout { indexed, halfBright, hold, hold8, trueColour };

    static bool is(const byte* chunk, const char* name) { return std::memcmp(chunk, name, 4) == 0; }

    planeLayout layout() const
    {
        if (header.planes == 24)
            return planeLayout::trueColour;
        if (header.planes == 8)
            return haveViewModes && (viewModes & 0x800) ? planeLayout::hold8 : planeLayout::indexed;
        if (header.planes > 5 && haveViewModes) {
            if (viewModes & 0x80)
                return planeLayout::halfBright;
            if (viewModes & 0x800)
                return planeLayout::hold;
        }
        return planeLayout::indexed;
    }

    // Entries in the decoder's palette when it marks the transparent colour.
    std::uint64_t paletteSize(planeLayout kind) const
    {
        switch (kind) {
        case planeLayout::indexed:
            return std::max(mapColours, std::uint64_t(1) << header.planes);
        case planeLayout::halfBright:
            return std::max<std::uint64_t>(mapColours, 64);
        case planeLayout::hold:
            return std::max<std::uint64_t>(mapColours, 16);
        case planeLayout::hold8:
        case planeLayout::trueColour:
            break;
        }
        return mapColours;
    }

    headerVerdict body(std::uint64_t data, std::uint64_t length, bool truncated)
    {
        if (header.width == 0)
            return malformed("the picture is 0 pixels wide");
        if (header.planes == 0)
            return malformed("the picture has no bit planes");
        if (header.height == 0)
            return malformed("the picture is 0 pixels high");
        frameTally tally(maxPixels);
        if (!tally.admit(header.width, header.height))
            return tally.verdict();
        if (header.planes > 24)
            return tally.refuse("the picture has " + number(header.planes) + " bit planes");
        const std::uint64_t unpacked = std::uint64_t((header.width + 15) >> 4 << 1) * header.height * header.planes;
        if (header.compression == 1 && unpacked > toolkitIntMax) {
            headerVerdict v = tally.verdict();
            v.verdict = headerVerdict::kind::tooLarge;
            v.reason = "unpacking takes " + number(unpacked) + " bytes, more than the decoder can count";
            return v;
        }
        const planeLayout kind = layout();
        if ((kind == planeLayout::hold8 || kind == planeLayout::trueColour) && mapColours == 0)
            return tally.refuse("the picture has no colour map");
        if (header.transparent >= paletteSize(kind))
            return tally.refuse("the transparent colour " + number(header.transparent) + " is outside the "
                + number(paletteSize(kind)) + "-colour palette");
        if (truncated)
            return tally.refuse("the file ends inside the BODY chunk");
        if (header.compression == 1) {
            const std::string problem = unpackProblem(source, data, std::int64_t(length), std::int64_t(unpacked));
            if (!problem.empty())
                return tally.refuse(problem);
        }
        return tally.verdict();
    }

    byteSource& source;
    std::uint64_t maxPixels;
    bool ilbm;
    bitmapHeader header;
    std::uint64_t mapColours = 0;
    std::uint32_t viewModes = 0;
    bool haveViewModes = false;
};

headerVerdict checkIff(byteSource& source, std::uint64_t maxPixels)
{
    byte head[12];
    if (!readExact(source, 0, head, sizeof head) || std::memcmp(head, "FORM", 4) != 0)
        return malformed("the file does not start with a FORM chunk");
    const bool ilbm = std::memcmp(head + 8, "ILBM", 4) == 0;
    if (!ilbm && std::memcmp(head + 8, "PBM ", 4) != 0)
        return malformed("the FORM is neither ILBM nor PBM");
    return iffWalk(source, maxPixels, ilbm).run();
}

// ---------------------------------------------------------------------------
// XPM. wxXPMDecoder::ReadFile strips /* */ comments outside quotes, then
// keeps what is inside double quotes, one string a line; the first string is
// read with sscanf("%u %u %u %u"). Both passes step past the end of their
// buffer when a comment or string is left open, or when the text ends right
// after one, so the whole text is walked the way they walk it (it ends at
// the first NUL). A row is checked against width times characters-a-pixel in
// 32 bits, so that product may not wrap.

// sscanf's "%u %u %u %u" fed a character at a time.
class valuesScan {
public:
    void feed(int c)
    {
        if (failed || fields == 4)
            return;
        if (stage == inDigits) {
            if (isDigit(c)) {
                current.addDigit(c);
                return;
            }
            finishField();
            if (fields == 4)
                return;
        }
        if (stage == space && isCSpace(c))
            return;
        if (stage == space && (c == '+' || c == '-')) {
            current.negative = c == '-';
            stage = signSeen;
            return;
        }
        if (isDigit(c)) {
            current.addDigit(c);
            stage = inDigits;
        } else {
            failed = true;
        }
    }

    // Fields converted, once the string has ended.
    int count()
    {
        if (stage == inDigits && !failed && fields < 4)
            finishField();
        return fields;
    }

    std::uint32_t value(int field) const { return values[std::size_t(field)]; }

private:
    void finishField()
    {
        values[std::size_t(fields++)] = std::uint32_t(current.value());
        current = {};
        stage = space;
    }

    enum { space, signSeen, inDigits } stage = space;
    textNumber current;
    std::array<std::uint32_t, 4> values{};
    int fields = 0;
    bool failed = false;
};

class xpmText {
public:
    explicit xpmText(byteSource& source) : in(source) {}

    // Walks the whole text; a reason when the decoder would step past it.
    std::string walk()
    {
        for (;;) {
            const int c = in.get();
            if (c <= 0)
                break;
            if (afterComment) {
                afterComment = false;
                keep(c);
            } else if (quote != 0) {
                const bool closes = c == quote && previous != '\\';
                keep(c);
                if (closes)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                keep(c);
                quote = c;
            } else if (c == '/' && in.peek() == '*') {
                in.get();
                if (!skipComment())
                    return "a comment is not closed";
                afterComment = true;
            } else {
                keep(c);
            }
        }
        if (afterComment)
            return "the text ends right after a comment";
        if (inString)
            return "a string is not closed";
        if (afterString)
            return "the text ends right after a string";
        return {};
    }

    valuesScan values;
    std::uint64_t lines = 0; // lines the decoder splits the strings into

private:
    bool skipComment()
    {
        for (;;) {
            const int c = in.get();
            if (c <= 0)
                return false;
            if (c == '*' && in.peek() == '/') {
                in.get();
                return true;
            }
        }
    }

    // A character the comment pass leaves, handed to the string pass.
    void keep(int c)
    {
        previous = c;
        if (afterString) {
            afterString = false;
        } else if (!inString) {
            inString = c == '"';
        } else if (c == '"') {
            inString = false;
            afterString = true;
            ++lines;
        } else if (c == '\n') {
            ++lines; // the decoder splits strings at newlines too
        } else if (lines == 0) {
            values.feed(c);
        }
    }

    cursor in;
    int previous = 0, quote = 0;
    bool afterComment = false, inString = false, afterString = false;
};

headerVerdict checkXpm(byteSource& source, std::uint64_t maxPixels)
{
    xpmText text(source);
    const std::string problem = text.walk();
    if (!problem.empty())
        return malformed(problem);
    if (text.values.count() != 4)
        return malformed("the values string does not hold four numbers");
    const std::uint32_t width = text.values.value(0), height = text.values.value(1);
    const std::uint32_t colours = text.values.value(2), charsPerPixel = text.values.value(3);
    std::string empty = emptySide(width, height);
    if (empty.empty() && colours == 0)
        empty = "the picture has 0 colours";
    if (!empty.empty())
        return malformed(empty);
    if (charsPerPixel == 0 || charsPerPixel > 63)
        return malformed("a pixel takes " + number(charsPerPixel) + " characters, not 1 to 63");
    frameTally tally(maxPixels);
    if (!tally.admit(width, height))
        return tally.verdict();
    if (std::uint32_t(width * height * colours) == 0)
        return tally.verdict(); // the decoder's own check wraps to 0 and refuses
    if (1 + std::uint64_t(colours) + height > text.lines)
        return tally.refuse("the file has fewer strings than its values declare");
    const std::uint64_t rowLength = std::uint64_t(width) * charsPerPixel;
    if (rowLength > UINT32_MAX || rowLength > source.size())
        return tally.refuse("a pixel row would be longer than the file");
    return tally.verdict();
}

// ---------------------------------------------------------------------------
// WebP. libwebp sizes its output by the first chunk: the VP8 key frame's
// header, the VP8L header or the VP8X canvas. An animation's first frame is
// composited onto that canvas, so the canvas is what the decoder holds.

std::uint32_t le24(const byte* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16; }

headerVerdict checkWebp(byteSource& source, std::uint64_t maxPixels)
{
    byte head[20];
    if (!readExact(source, 0, head, sizeof head))
        return malformed("the file ends inside the RIFF header");
    if (!isChunk(head, "RIFF") || !isChunk(head + 8, "WEBP"))
        return malformed("the file is not a RIFF WEBP file");
    const byte* const chunk = head + 12;
    byte data[10];
    std::uint64_t width = 0, height = 0;
    if (isChunk(chunk, "VP8 ")) {
        if (!readExact(source, sizeof head, data, 10))
            return malformed("the file ends inside the VP8 frame header");
        if (data[0] & 1)
            return malformed("the VP8 frame is not a key frame");
        if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A)
            return malformed("the VP8 start code is wrong");
        width = le16(data + 6) & 0x3FFFu;
        height = le16(data + 8) & 0x3FFFu;
    } else if (isChunk(chunk, "VP8L")) {
        if (!readExact(source, sizeof head, data, 5))
            return malformed("the file ends inside the VP8L header");
        if (data[0] != 0x2F)
            return malformed("the VP8L signature is wrong");
        const std::uint32_t fields = le32(data + 1);
        if (fields >> 29 != 0)
            return malformed("the VP8L version is not 0");
        width = (fields & 0x3FFFu) + 1;
        height = (fields >> 14 & 0x3FFFu) + 1;
    } else if (isChunk(chunk, "VP8X")) {
        if (!readExact(source, sizeof head, data, 10))
            return malformed("the file ends inside the VP8X chunk");
        width = std::uint64_t(le24(data + 4)) + 1;
        height = std::uint64_t(le24(data + 7)) + 1;
    } else {
        return malformed("the first chunk is not VP8, VP8L or VP8X");
    }
    return singlePicture(width, height, maxPixels);
}

// ---------------------------------------------------------------------------
// AVIF. libavif sizes each image item by its ispe property, which sits in
// meta > iprp > ipco. The largest one bounds what the decoder holds: the
// colour image and its alpha share a size, and tiles and thumbnails are no
// larger than the image they belong to. A file without item properties but
// with a track (a sequence with no still image) is left to libavif's own
// size limit. The walk visits a bounded number of boxes, each inside its
// container.

struct isoBox {
    byte type[4] = {};
    std::uint64_t data = 0; // where the contents start
    std::uint64_t end = 0;  // just past the box
};

class isoBoxWalk {
public:
    explicit isoBoxWalk(byteSource& file) : source(file) {}

    // The box at `at`, which must end by `limit`.
    std::string read(std::uint64_t at, std::uint64_t limit, isoBox& box)
    {
        if (++visited > maxBoxes)
            return "the file has more than " + number(maxBoxes) + " boxes";
        byte head[16];
        if (limit < at || limit - at < 8 || !readExact(source, at, head, 8))
            return "the file ends inside a box header";
        std::memcpy(box.type, head + 4, 4);
        std::uint64_t size = be32(head), headerSize = 8;
        if (size == 1) {
            if (limit - at < 16 || !readExact(source, at + 8, head + 8, 8))
                return "the file ends inside a box header";
            size = be64(head + 8);
            headerSize = 16;
        } else if (size == 0) {
            size = limit - at; // runs to the end of its container
        }
        if (size < headerSize)
            return "a box is shorter than its header";
        if (size > limit - at)
            return "a box runs past the end of the file or of its container";
        box.data = at + headerSize;
        box.end = at + size;
        return {};
    }

    // The first child of `parent` (from `first` on) of that type.
    std::string child(const isoBox& parent, std::uint64_t first, const char* type, isoBox& found, bool& present)
    {
        present = false;
        for (std::uint64_t at = first; at < parent.end; at = found.end) {
            const std::string problem = read(at, parent.end, found);
            if (!problem.empty())
                return problem;
            if (isChunk(found.type, type)) {
                present = true;
                return {};
            }
        }
        return {};
    }

private:
    static constexpr std::uint64_t maxBoxes = 100000;
    byteSource& source;
    std::uint64_t visited = 0;
};

struct imageSize {
    std::uint64_t width = 0, height = 0;
    bool known = false;
};

// The largest ispe in the item properties of a meta box.
std::string largestSpatialExtent(byteSource& source, isoBoxWalk& walk, const isoBox& meta, imageSize& largest)
{
    isoBox properties, container;
    bool present = false;
    std::string problem = walk.child(meta, meta.data + 4, "iprp", properties, present); // meta is a full box
    if (!problem.empty() || !present)
        return problem;
    problem = walk.child(properties, properties.data, "ipco", container, present);
    if (!problem.empty() || !present)
        return problem;
    isoBox property;
    for (std::uint64_t at = container.data; at < container.end; at = property.end) {
        problem = walk.read(at, container.end, property);
        if (!problem.empty())
            return problem;
        if (!isChunk(property.type, "ispe"))
            continue;
        byte fields[12];
        if (property.end - property.data < sizeof fields || !readExact(source, property.data, fields, sizeof fields))
            return "an image size (ispe) property is cut short";
        const std::uint64_t width = be32(fields + 4), height = be32(fields + 8);
        const std::string empty = emptySide(width, height);
        if (!empty.empty())
            return empty;
        if (!largest.known || saturatingProduct(width, height) > saturatingProduct(largest.width, largest.height))
            largest = {width, height, true};
    }
    return {};
}

headerVerdict checkAvif(byteSource& source, std::uint64_t maxPixels)
{
    isoBoxWalk walk(source);
    const std::uint64_t end = source.size();
    imageSize largest;
    bool track = false;
    isoBox box;
    for (std::uint64_t at = 0; at < end && !largest.known; at = box.end) {
        std::string problem = walk.read(at, end, box);
        if (problem.empty() && isChunk(box.type, "meta"))
            problem = largestSpatialExtent(source, walk, box, largest);
        if (!problem.empty())
            return malformed(problem);
        track = track || isChunk(box.type, "moov");
    }
    if (largest.known)
        return singlePicture(largest.width, largest.height, maxPixels);
    if (track)
        return {};
    return malformed("the file has no image size (ispe) property");
}

} // namespace

headerVerdict checkPictureHeader(pictureFormat format, byteSource& source, std::uint64_t maxPixels)
{
    switch (format) {
    case pictureFormat::png:
        return checkPng(source, maxPixels);
    case pictureFormat::jpeg:
        return checkJpeg(source, maxPixels);
    case pictureFormat::gif:
        return checkGif(source, maxPixels);
    case pictureFormat::bmp:
        return checkBmp(source, maxPixels);
    case pictureFormat::ico:
    case pictureFormat::cur:
        return checkIcon(source, maxPixels);
    case pictureFormat::ani:
        return checkAni(source, maxPixels);
    case pictureFormat::pnm:
        return checkPnm(source, maxPixels);
    case pictureFormat::pcx:
        return checkPcx(source, maxPixels);
    case pictureFormat::tiff:
        return checkTiff(source, maxPixels);
    case pictureFormat::tga:
        return checkTga(source, maxPixels);
    case pictureFormat::iff:
        return checkIff(source, maxPixels);
    case pictureFormat::xpm:
        return checkXpm(source, maxPixels);
    case pictureFormat::webp:
        return checkWebp(source, maxPixels);
    case pictureFormat::avif:
        return checkAvif(source, maxPixels);
    case pictureFormat::other:
        break;
    }
    return {};
}
