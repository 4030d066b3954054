// The plain-text picture: the cell rule (black and white tests, cutoff
// bounds), the ramp index and the writer of the whole text.
#pragma once

#include "byteSink.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The three intensity cutoffs on the slider's scale 0..256.
struct cutoffSet {
    int lower = 0;
    int median = 100;
    int upper = 256;
};

// A read-only view of RGB pixels, three bytes per pixel, rows top to bottom.
// A null `rgb` stands for a missing picture: every pixel reads as black.
struct pixelGrid {
    int width = 0;
    int height = 0;
    const unsigned char* rgb = nullptr;
};

// A ramp: one entry per character, each holding that character's UTF-8 bytes.
using rampText = std::vector<std::string>;

// Splits UTF-8 text into characters (a malformed byte counts as one character).
rampText splitRamp(std::string_view utf8);

// The built-in ramps, used whenever a ramp field and its stored setting are empty.
extern const char* const defaultLightRamp; // "*+~-. ", ending in a space
extern const char* const defaultDarkRamp;  // "#RP&$"

// Position on a ramp of `length` characters for a fraction in 0..1: n x
// fraction rounded half up, both steps in double precision. Always within
// 0..length-1, also for fractions outside 0..1 or NaN (which give 0).
std::size_t rampIndex(double fraction, std::size_t length);

// Applies the cell rule to one pixel and returns the index of its character in
// `light` (when *onLightRamp is set) or `dark`. May write the cutoff bounds
// into `cutoffs`, which then hold for every later cell.
std::size_t cellRampIndex(int red, int green, int blue, cutoffSet& cutoffs,
                          std::size_t lightLength, std::size_t darkLength, bool* onLightRamp);

// The tests leave a pixel alone when its threshold intensity lies above the
// lower cutoff and below the upper one. A pixel whose threshold weighted sum
// (see intensity.h) lies strictly between `above` and `below` surely does.
struct keptSums {
    int above;
    int below;
};
keptSums keptThresholdSums(const cutoffSet& cutoffs);

// The largest output grid the converters accept (cells plus line ends).
constexpr long long maxGridCells = 100'000'000;

// Whether `rows` lines of `columns` cells can be produced (both may be zero or
// negative, which gives empty lines or no lines).
bool gridSizeFits(long long columns, long long rows);

// Writes max(rows,0) lines of max(columns,0) characters, each line ended by CR
// LF. `grid` must be columns x rows when it holds pixels. Both ramps must be
// non-empty. Returns false when the sink failed (the output is then incomplete).
bool writeTextArt(const pixelGrid& grid, long columns, long rows, cutoffSet& cutoffs,
                  const rampText& light, const rampText& dark, byteSink& out);

// Output assembled in a block of its own and handed to a bufferedWriter in
// large pieces, so that a writer's per-cell work is a few fixed-size stores
// into memory it has reserved, with no check per byte.
class chunkWriter {
public:
    static constexpr std::size_t slack = 16; // a fixed-size store may run this far past what it keeps

    // The size of buffer worth having for an output of about `bytes` bytes:
    // small outputs should not pay for touching a large buffer, and large
    // ones are handed to the sink in pieces of 64 KiB.
    static std::size_t bufferSizeFor(double bytes)
    {
        return bytes < 256 ? 256 : bytes > 65536 ? 65536 : std::size_t(bytes);
    }

    // The block is at most 16 KiB, so that the stores that fill it stay in
    // the first-level cache, and it is left uninitialised: only committed
    // bytes are ever read.
    chunkWriter(bufferedWriter& writer, std::size_t capacity)
        : target(writer), blockSize(std::min<std::size_t>(capacity, 16384) + slack), block(new char[blockSize])
    {
    }

    std::size_t capacity() const { return blockSize - slack; }

    // Room for at least `bytes` bytes at the returned place; `commit` then
    // says where the kept bytes end.
    char* reserve(std::size_t bytes)
    {
        if (blockSize - slack - used < bytes) {
            flush();
            if (blockSize - slack < bytes) {
                block.reset(new char[bytes + slack]);
                blockSize = bytes + slack;
            }
        }
        return block.get() + used;
    }

    void commit(const char* end) { used = std::size_t(end - block.get()); }

    void put(std::string_view bytes)
    {
        char* at = reserve(bytes.size());
        std::memcpy(at, bytes.data(), bytes.size());
        commit(at + bytes.size());
    }

    // Hands the block to the writer; false once the sink has failed.
    bool flush()
    {
        if (used > 0)
            target.put(std::string_view(block.get(), used));
        used = 0;
        return target.ok();
    }

    bool finish() { return flush() && target.flush(); }

    bool ok() const { return target.ok(); }

private:
    bufferedWriter& target;
    std::size_t blockSize;
    std::unique_ptr<char[]> block;
    std::size_t used = 0;
};
