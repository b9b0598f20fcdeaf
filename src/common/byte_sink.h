#pragma once
// Where a stream of bytes goes (a file, a buffer in memory).
#include <cstddef>
#include <cstdint>

namespace quillmoor {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // False when the bytes could not be kept; the stream is then abandoned.
    virtual bool write(const uint8_t* data, size_t size) = 0;
};

// Bytes that count only once committed: until then, and when the commit
// fails, nothing of them is left (a file written under another name).
class StagedSink : public ByteSink {
public:
    // True only when every byte was kept and now stands under its final name.
    virtual bool commit() = 0;
    // Why the bytes could not be kept, a system error code; 0 while they were.
    virtual uint32_t error() const = 0;
};

}  // namespace quillmoor
