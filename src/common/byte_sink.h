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

}  // namespace quillmoor
