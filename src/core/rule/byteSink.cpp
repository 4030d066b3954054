// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/byteSink.h"

#include <cstring>

bool stringSink::write(const char* data, std::size_t size)
{
    bytes.append(data, size);
    return true;
}

bufferedWriter::bufferedWriter(byteSink& sink, std::size_t capacity)
    : target(sink), limit(capacity), buffer(new char[capacity + slack])
{
}

void bufferedWriter::makeRoom(std::size_t bytes)
{
    // The pending bytes are flushed first, so the buffer can be replaced without losing them. It
    // grows only when one request exceeds limit.
    flush();
    if (limit < bytes) {
        buffer.reset(new char[bytes + slack]);
        limit = bytes;
    }
}

void bufferedWriter::put(char c)
{
    *reserve(1) = c;
    ++used;
}

void bufferedWriter::put(std::string_view text)
{
    if (text.empty())
        return;
    // Large pieces go out in parts of the buffer's size rather than growing it.
    while (text.size() > limit - used) {
        const std::size_t part = limit - used;
        std::memcpy(buffer.get() + used, text.data(), part);
        used = limit;
        text.remove_prefix(part);
        flush();
    }
    std::memcpy(buffer.get() + used, text.data(), text.size());
    used += text.size();
}

bool bufferedWriter::flush()
{
    if (good && used > 0)
        good = target.write(buffer.get(), used);
    // used is cleared even after a failed write, so later bytes are dropped.
    used = 0;
    return good;
}
