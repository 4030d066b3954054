// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a picture file for the header checks: numbers in either byte
// order, reads that stay inside the file, and a cursor that walks the file
// byte by byte the way the toolkit's stream readers do. For the checks in
// this folder only.
#pragma once

#include "formats/pictureHeader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace headerChecks {

using byte = unsigned char;

constexpr std::uint64_t toolkitIntMax = INT_MAX;

inline std::uint16_t le16(const byte* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}
inline std::uint16_t be16(const byte* p)
{
    return std::uint16_t(p[0] << 8 | p[1]);
}

inline std::uint32_t le32(const byte* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline std::uint32_t be32(const byte* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

inline std::uint64_t le64(const byte* p)
{
    return le32(p) | std::uint64_t(le32(p + 4)) << 32;
}
inline std::uint64_t be64(const byte* p)
{
    return std::uint64_t(be32(p)) << 32 | be32(p + 4);
}

inline std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

inline std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b)
{
    return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

// Whether a RIFF chunk or box is of the type with this four-character name.
inline bool isChunk(const byte* chunk, const char* name)
{
    return std::memcmp(chunk, name, 4) == 0;
}

inline std::string number(std::uint64_t value)
{
    return std::to_string(value);
}

// Whether `count` bytes lie inside the file from `offset` on.
inline bool holds(const byteSource& source, std::uint64_t offset, std::uint64_t count)
{
    return offset <= source.size() && count <= source.size() - offset;
}

[[nodiscard]] inline bool readExact(byteSource& source, std::uint64_t offset, void* into, std::size_t count)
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
    [[nodiscard]] bool read(void* into, std::size_t count)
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

} // namespace headerChecks
