#pragma once
// Helpers of the fuzz targets: a property check, and typed values taken in
// order from a fuzzer's bytes. Past the end every value reads as zero, so
// any input, even an empty one, is a whole case.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

// A broken property ends the run like a sanitizer report, so libFuzzer
// keeps the input and the corpus replay fails.
#define FUZZ_CHECK(condition)                                                                 \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (false)

// For the plain models the targets compare against: their coverage tells
// the fuzzer nothing, and its instrumentation would cost most of the time.
#if defined(__clang__)
#define FUZZ_MODEL __attribute__((no_sanitize("coverage")))
#else
#define FUZZ_MODEL
#endif

namespace quillmoor::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T take() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        const size_t n = std::min(sizeof(T), remaining());
        if (n) std::memcpy(&value, data_ + at_, n);
        at_ += n;
        return value;
    }

    bool takeBool() { return take<uint8_t>() & 1; }

    // A value in [low, high] from the next four bytes.
    int32_t takeInRange(int32_t low, int32_t high) {
        const uint64_t span = uint64_t(int64_t(high) - low) + 1;
        return int32_t(low + int64_t(take<uint32_t>() % span));
    }

    // UTF-16 code units as wide characters, lone surrogates included: a
    // length byte, then up to that many units.
    std::wstring takeText() {
        const size_t units = take<uint8_t>();
        return takeUnits(units);
    }

    // Every remaining byte pair as one UTF-16 code unit.
    std::wstring takeRestAsText() { return takeUnits(remaining() / 2); }

    size_t remaining() const { return size_ - at_; }

private:
    std::wstring takeUnits(size_t units) {
        std::wstring text;
        units = std::min(units, remaining() / 2);
        text.reserve(units);
        for (size_t i = 0; i < units; ++i) text.push_back(wchar_t(take<uint16_t>()));
        return text;
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace quillmoor::fuzz
