/*
 * Provides clocks, thread naming and power status through POSIX calls. The counter runs in
 * nanoseconds, which fixes its frequency at 1000000000 and makes microseconds a division by 1000.
 */
#include "common/platform.h"

#include <pthread.h>

#include <cstring>
#include <ctime>

namespace quillmoor::platform {

int64_t performanceCounter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t performanceFrequency() { return 1000000000; }

double nowMicroseconds() { return double(performanceCounter()) / 1000.0; }

uint64_t systemTime100ns() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return uint64_t(ts.tv_sec) * 10000000u + uint64_t(ts.tv_nsec) / 100u;
}

void setCurrentThreadName(const char* name) {
    // Linux limits thread names to 15 bytes plus the terminating zero.
    char cut[16];
    std::strncpy(cut, name, sizeof cut - 1);
    // strncpy adds no terminator when the name has 15 bytes or more.
    cut[sizeof cut - 1] = '\0';
    pthread_setname_np(pthread_self(), cut);
}

// The defaults mean an unknown source and charge.
PowerStatus powerStatus() { return {}; }

}  // namespace quillmoor::platform
