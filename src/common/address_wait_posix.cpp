// Address waits on Linux: futexes for 32-bit words; 64-bit words through the
// standard library, which has no futex of that width either.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

#include "common/platform.h"

namespace quillmoor::platform {

namespace {

void futex(const std::atomic<uint32_t>& word, int op, uint32_t value) {
    syscall(SYS_futex, const_cast<std::atomic<uint32_t>*>(&word), op, value, nullptr, nullptr, 0);
}

}  // namespace

void waitOnAddress(const std::atomic<uint32_t>& word, uint32_t expected) {
    futex(word, FUTEX_WAIT_PRIVATE, expected);
}

void wakeOneOnAddress(const std::atomic<uint32_t>& word) { futex(word, FUTEX_WAKE_PRIVATE, 1); }

void wakeAllOnAddress(const std::atomic<uint32_t>& word) { futex(word, FUTEX_WAKE_PRIVATE, INT_MAX); }

void waitOnAddress(const std::atomic<int64_t>& word, int64_t expected) { word.wait(expected); }

void wakeAllOnAddress(const std::atomic<int64_t>& word) { const_cast<std::atomic<int64_t>&>(word).notify_all(); }

}  // namespace quillmoor::platform
