#pragma once
// A zero-filled, 64-byte aligned array whose allocation is rounded up to whole
// cache lines, so vector code may read to the end of the last line.
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace quillmoor {

template <typename T>
class AlignedBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr size_t alignment = 64;

    AlignedBuffer() = default;
    explicit AlignedBuffer(size_t count) { reset(count); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    AlignedBuffer(AlignedBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    ~AlignedBuffer() { release(); }

    // Frees the old array and allocates count zeroed elements.
    void reset(size_t count) {
        release();
        if (count == 0) return;
        const size_t bytes = (count * sizeof(T) + alignment - 1) / alignment * alignment;
        data_ = static_cast<T*>(::operator new(bytes, std::align_val_t{alignment}));
        std::memset(static_cast<void*>(data_), 0, bytes);
        size_ = count;
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    void release() {
        if (data_) ::operator delete(static_cast<void*>(data_), std::align_val_t{alignment});
        data_ = nullptr;
        size_ = 0;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace quillmoor
