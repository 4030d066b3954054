// SPDX-License-Identifier: GPL-3.0-or-later
// BMP and the bitmaps inside icons: wxBMPHandler::LoadDib.

#include "formats/formatChecks.h"

namespace headerChecks {

namespace {

constexpr std::int32_t biRgb = 0, biRle8 = 1, biRle4 = 2, biBitfields = 3;

struct dibInfo {
    std::int64_t width = 0, height = 0; // as the loader has them: halved for icons, sign kept
    int bitsPerPixel = 0;
    std::int32_t compression = biRgb;
    std::int64_t colours = 0;      // palette entries the loader fills
    std::uint64_t pixelStart = 0;  // where it starts on the pixel data
    bool refusedByDecoder = false; // it gives up before allocating
};

bool knownDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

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
        problem = "a pixel uses colour " + number(unsigned(index)) + " of a " + number(std::uint64_t(dib.colours)) +
                  "-colour palette";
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
                    if (!runFits(line, column, count) || !colourInPalette(high) || (count > 1 && !colourInPalette(low)))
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

} // namespace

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

} // namespace headerChecks
