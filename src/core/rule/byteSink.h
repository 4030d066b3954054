// SPDX-License-Identifier: GPL-3.0-or-later
// Where the writers put their bytes. The writers produce output in chunks
// through bufferedWriter, so a sink sees few, large writes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class byteSink {
public:
    virtual ~byteSink() = default;
    // Returns false when the bytes could not be stored; writers stop then.
    [[nodiscard]] virtual bool write(const char* data, std::size_t size) = 0;
};

// Collects everything in memory; for tests and small outputs.
class stringSink : public byteSink {
public:
    [[nodiscard]] bool write(const char* data, std::size_t size) override;
    std::string bytes;
};

// Batches output into large writes to a sink. Writers that know an upper
// bound for what comes next build it in place with reserve and commit, so
// that their bytes are stored once, straight into the buffer the sink reads.
// After a failed write it stays failed and drops everything else.
class bufferedWriter {
public:
    // A fixed-size store at a reserved place may run this far past the room
    // asked for; the bytes beyond what is committed are never handed over.
    static constexpr std::size_t slack = 16;

    // The size of buffer worth having for an output of about `bytes` bytes:
    // small outputs should not pay for touching a large buffer, and large
    // ones are handed to the sink in pieces of 64 KiB.
    static std::size_t bufferSizeFor(double bytes)
    {
        return bytes < 256 ? 256 : bytes > 65536 ? 65536 : std::size_t(bytes);
    }

    explicit bufferedWriter(byteSink& sink, std::size_t capacity = 1 << 16);

    std::size_t capacity() const { return limit; }

    // Room for at least `bytes` bytes (plus slack) at the returned place,
    // left uninitialised; `commit` then says where the kept bytes end. The
    // room grows when one request is larger than the whole buffer.
    char* reserve(std::size_t bytes)
    {
        if (limit - used < bytes)
            makeRoom(bytes);
        return buffer.get() + used;
    }
    void commit(const char* end) { used = std::size_t(end - buffer.get()); }

    void put(char c);
    void put(std::string_view text);
    bool flush();
    bool ok() const { return good; }

private:
    void makeRoom(std::size_t bytes);

    byteSink& target;
    std::size_t limit;
    // Left uninitialised: only committed bytes are ever read.
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
    bool good = true;
};
