// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG: the frame header gives the size. libjpeg fills a picture whose data
// ends early with grey and only warns, so the end-of-image marker must come
// after the first scan. A progressive one may have only so many scans.

#include "formats/formatChecks.h"

namespace headerChecks {

namespace {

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

// SOF2, SOF6, SOF10 and SOF14: the frame is decoded in progressive scans.
bool isProgressiveFrame(int marker)
{
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// The scans of a JPEG counted from `in`, just after the first scan's header,
// to the end-of-image marker or the end of the file, the first one included.
// Segments are skipped whole, so that bytes inside a table are never taken
// for a marker.
std::uint64_t countJpegScans(cursor in)
{
    std::uint64_t scans = 1;
    for (;;) {
        const int marker = nextJpegMarker(in);
        if (marker < 0 || marker == 0xD9)
            return scans;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        byte field[2];
        if (!in.read(field, 2) || be16(field) < 2)
            return scans;
        if (marker == 0xDA)
            ++scans;
        in.skip(be16(field) - 2u);
    }
}

headerVerdict tooManyScans(headerVerdict sized, std::uint64_t scans)
{
    sized.verdict = headerVerdict::kind::tooManyScans;
    sized.scans = scans;
    sized.reason = "a progressive JPEG of " + number(scans) + " scans, more than the limit of " + number(maxJpegScans);
    return sized;
}

} // namespace

headerVerdict checkJpeg(byteSource& source, std::uint64_t maxPixels)
{
    cursor in(source);
    if (in.get() != 0xFF || in.get() != 0xD8)
        return malformed("the file does not start with a start-of-image marker");
    frameTally tally(maxPixels);
    bool haveFrame = false;
    bool progressive = false;
    for (;;) {
        const int marker = nextJpegMarker(in);
        if (marker < 0)
            return tally.refuse(haveFrame ? "the file ends before the first scan"
                                          : "the file ends before the frame header");
        if (marker == 0xD8)
            return tally.refuse("the file has a second start-of-image marker");
        if (marker == 0xD9)
            return tally.refuse(haveFrame ? "the end-of-image marker comes before the first scan"
                                          : "the file has no frame header");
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
            progressive = isProgressiveFrame(marker);
        } else if (marker == 0xDA) {
            if (!haveFrame)
                return malformed("the scan starts before the frame header");
            in.skip(length - 2u);
            break;
        } else {
            in.skip(length - 2u);
        }
    }
    if (progressive) {
        const std::uint64_t scans = countJpegScans(in);
        if (scans > maxJpegScans)
            return tooManyScans(tally.verdict(), scans);
    }
    if (!in.findAfterRun(0xFF, 0xD9))
        return tally.refuse("the file ends before the end-of-image marker");
    return tally.verdict();
}

} // namespace headerChecks
