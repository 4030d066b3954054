// Where the writers put their bytes. The writers produce output in chunks
// through bufferedWriter, so a sink sees few, large writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class byteSink {
public:
    virtual ~byteSink() = default;
    // Returns false when the bytes could not be stored; writers stop then.
    virtual bool write(const char* data, std::size_t size) = 0;
};

// Collects everything in memory; for tests and small outputs.
class stringSink : public byteSink {
public:
    bool write(const char* data, std::size_t size) override;
    std::string bytes;
};

// Batches small pieces into large writes to a sink. After a failed write it
// stays failed and drops everything else.
class bufferedWriter {
public:
    explicit bufferedWriter(byteSink& sink, std::size_t capacity = 1 << 16);
    void put(char c);
    void put(std::string_view text);
    bool flush();
    bool ok() const { return good; }

private:
    byteSink& target;
    std::string buffer;
    std::size_t limit;
    bool good = true;
};
