/*
 * Implements the in-memory sink and the batching writer: put appends to the buffer and flushes
 * once it reaches the limit, and flush passes the bytes on only while no earlier write has failed.
 */
#include "byteSink.h"

bool stringSink::write(const char* data, std::size_t size)
{
    bytes.append(data, size);
    return true;
}

bufferedWriter::bufferedWriter(byteSink& sink, std::size_t capacity) : target(sink), limit(capacity)
{
    buffer.reserve(capacity);
}

void bufferedWriter::put(char c)
{
    buffer.push_back(c);
    if (buffer.size() >= limit)
        flush();
}

void bufferedWriter::put(std::string_view text)
{
    buffer.append(text);
    if (buffer.size() >= limit)
        flush();
}

bool bufferedWriter::flush()
{
    if (good && !buffer.empty())
        good = target.write(buffer.data(), buffer.size());
    // The buffer is cleared even after a failure, so it does not keep growing once the writer has
    // stopped.
    buffer.clear();
    return good;
}
