// Address waits on Windows. WaitOnAddress stays in user space until it must
// sleep (and is futex-based under Wine), unlike the kernel objects behind the
// POSIX-thread emulation of the standard library.
#include <windows.h>

#include "common/platform.h"

namespace quillmoor::platform {

namespace {

template <typename T>
void wait(const std::atomic<T>& word, T expected) {
    static_assert(sizeof(std::atomic<T>) == sizeof(T) && std::atomic<T>::is_always_lock_free);
    WaitOnAddress(const_cast<std::atomic<T>*>(&word), &expected, sizeof(T), INFINITE);
}

template <typename T>
void* address(const std::atomic<T>& word) {
    return const_cast<std::atomic<T>*>(&word);
}

}  // namespace

void waitOnAddress(const std::atomic<uint32_t>& word, uint32_t expected) { wait(word, expected); }

void wakeOneOnAddress(const std::atomic<uint32_t>& word) { WakeByAddressSingle(address(word)); }

void wakeAllOnAddress(const std::atomic<uint32_t>& word) { WakeByAddressAll(address(word)); }

void waitOnAddress(const std::atomic<int64_t>& word, int64_t expected) { wait(word, expected); }

void wakeAllOnAddress(const std::atomic<int64_t>& word) { WakeByAddressAll(address(word)); }

}  // namespace quillmoor::platform
