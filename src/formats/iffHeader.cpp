// SPDX-License-Identifier: GPL-3.0-or-later
// IFF. wxIFFDecoder reads ILBM only (PBM is sized and left to it). At the
// BODY chunk it divides by the row size and the plane count, sizes its
// palette as 1 << planes, reads the palette's first entry for 24-bit and
// HAM8 pictures, marks the BMHD's transparent colour in the palette whatever
// its size, and unpacks with a loop that walks on past the chunk over
// 0x80 bytes.

#include "formats/formatChecks.h"

namespace headerChecks {

namespace {

// Fields of the BMHD chunk as run() reads them: width and height from its first two 16-bit fields,
// planes and compression from bytes 8 and 10, the transparent colour from bytes 12 and 13. `seen`
// is set once a BMHD is read, and a later BMHD replaces an earlier one.
struct bitmapHeader {
    unsigned width = 0, height = 0, planes = 0, compression = 0, transparent = 0;
    bool seen = false;
};

// Replays the unpacking of `length` packed bytes at `data` until `room`, the unpacked size, is
// filled, and returns an empty string when it fills or else the reason. Reads are bounded by the
// file, not by the chunk.
std::string unpackProblem(byteSource& source, std::uint64_t data, std::int64_t length, std::int64_t room)
{
    cursor in(source, data);
    const char* const past = "the packed picture data runs past the end of the file";
    while (length > 0 && room > 0) {
        const int code = in.get();
        if (code < 0)
            return past;
        // A literal run: code 3 copies the next 4 bytes, using 5 packed bytes and 4 of room. A run
        // that does not fit in what is left of either one ends the unpacking.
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
            // A repeat: code 0xFE gives 0x81 - 0x7E = 3 copies of one byte and uses 2 packed
            // bytes. Code 0x80 matches neither branch and is read without lowering `length`, so
            // 0x80 bytes carry the walk on past the chunk until the file ends.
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
        // Chunks start after the 12-byte FORM header and are walked to the end of the file; the
        // FORM's own size field is never read.
        std::uint64_t at = 12;
        while (holds(source, at, 8)) {
            byte chunk[8] = {};
            (void)readExact(source, at, chunk, sizeof chunk); // the loop's test says the bytes are there
            // Lengths are rounded up to even for the pad byte: 7 becomes 8.
            const std::uint64_t length = (std::uint64_t(be32(chunk + 4)) + 1) & 0xFFFFFFFEu;
            const std::uint64_t data = at + 8;
            // A chunk that runs past the end of the file is refused only by the checks below; any
            // other such chunk is skipped, and the next holds() test then ends the walk.
            const bool truncated = !holds(source, data, length);
            if (is(chunk, "BMHD")) {
                byte fields[14];
                if (length < sizeof fields || truncated || !readExact(source, data, fields, sizeof fields))
                    return malformed("the BMHD chunk is cut short");
                header = {be16(fields), be16(fields + 2), fields[8], fields[10], be16(fields + 12), true};
                // A PBM is only sized, from its first BMHD.
                if (!ilbm)
                    return singlePicture(header.width, header.height, maxPixels);
            } else if (ilbm && is(chunk, "CMAP")) {
                if (truncated)
                    return malformed("the file ends inside the CMAP chunk");
                // A later CMAP replaces the count. It comes from the padded length, so 97 bytes
                // give 98 / 3 = 32 colours.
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
                // body() ends the walk whatever follows it, so only the CMAP and CAMG chunks
                // before BODY count.
                return body(data, length, truncated);
            }
            at = data + length;
        }
        return malformed(ilbm ? "the file has no BODY chunk" : "the file has no BMHD chunk");
    }

private:
    enum class planeLayout { indexed, halfBright, hold, hold8, trueColour };

    static bool is(const byte* chunk, const char* name) { return std::memcmp(chunk, name, 4) == 0; }

    // 24 planes are true colour, and 8 planes are hold8 when CAMG's 0x800 bit is set. Six or seven
    // planes are half-bright or hold only with a CAMG chunk, and 0x80 wins over 0x800. Every other
    // case is indexed.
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
            // With 4 planes and a 10-colour CMAP this is 16. The shift stays in range because
            // body() refuses more than 24 planes before it calls this.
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
        // Bytes after unpacking: each row is the width rounded up to 16 pixels, in bytes, once per
        // plane. A width of 20 gives 4-byte rows, so 10 rows of 4 planes are 160 bytes.
        const std::uint64_t unpacked = std::uint64_t((header.width + 15) >> 4 << 1) * header.height * header.planes;
        // Only a compressed body is held to the toolkit's int limit; the verdict keeps the tally's
        // sizes but is marked too large.
        if (header.compression == 1 && unpacked > toolkitIntMax) {
            headerVerdict v = tally.verdict();
            v.verdict = headerVerdict::kind::tooLarge;
            v.reason = "unpacking takes " + number(unpacked) + " bytes, more than the decoder can count";
            return v;
        }
        const planeLayout kind = layout();
        if ((kind == planeLayout::hold8 || kind == planeLayout::trueColour) && mapColours == 0)
            return tally.refuse("the picture has no colour map");
        // Checked for every layout, since the decoder marks the transparent colour in a palette of
        // any size.
        if (header.transparent >= paletteSize(kind))
            return tally.refuse("the transparent colour " + number(header.transparent) + " is outside the " +
                                number(paletteSize(kind)) + "-colour palette");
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
    // Colours in the last CMAP seen; 0 when there is none.
    std::uint64_t mapColours = 0;
    std::uint32_t viewModes = 0;
    bool haveViewModes = false;
};

} // namespace

headerVerdict checkIff(byteSource& source, std::uint64_t maxPixels)
{
    byte head[12];
    if (!readExact(source, 0, head, sizeof head) || std::memcmp(head, "FORM", 4) != 0)
        return malformed("the file does not start with a FORM chunk");
    // The third four bytes name the form, and only an ILBM is walked to its BODY.
    const bool ilbm = std::memcmp(head + 8, "ILBM", 4) == 0;
    if (!ilbm && std::memcmp(head + 8, "PBM ", 4) != 0)
        return malformed("the FORM is neither ILBM nor PBM");
    return iffWalk(source, maxPixels, ilbm).run();
}

} // namespace headerChecks
