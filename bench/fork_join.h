#pragma once
// The fork/join measurements shared by the Google Benchmark program and the
// self-timing Windows program.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "common/platform.h"
#include "sched/worker_pool.h"

namespace quillmoor::bench {

constexpr int kRounds = 2000;

inline void emptyChunk(void*, int64_t, int64_t) {}

inline void busyChunk(void*, int64_t first, int64_t end) {
    const double until = platform::nowMicroseconds() + 20.0 * double(end - first);
    while (platform::nowMicroseconds() < until) {
    }
}

// One empty parallelFor over p items with p participants, started once every
// worker has gone back to sleep; returns its duration in microseconds.
inline double timeForkJoin(WorkerPool& pool, int32_t participants) {
    // A millisecond, because shorter sleeps return at once on Windows.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double start = platform::nowMicroseconds();
    pool.parallelFor(participants, 1, participants, emptyChunk, nullptr);
    return platform::nowMicroseconds() - start;
}

// The same right after a job of 20 us per item that the helpers took part
// in, as the phases of a tick follow each other: the workers are watching.
inline double timeForkJoinWatching(WorkerPool& pool, int32_t participants) {
    pool.parallelFor(participants, 1, participants, busyChunk, nullptr);
    const double start = platform::nowMicroseconds();
    pool.parallelFor(participants, 1, participants, emptyChunk, nullptr);
    return platform::nowMicroseconds() - start;
}

// What the platform charges the waker for one wake-up of a sleeping thread:
// the floor under a fork that has to wake a helper.
class Sleeper {
public:
    Sleeper()
        : thread_([this] {
              for (uint32_t seen = 0; seen != kStop;) {
                  awake_.store(seen);
                  platform::waitOnAddress(word_, seen);
                  seen = word_.load();
              }
          }) {}
    ~Sleeper() {
        word_.store(kStop);
        platform::wakeOneOnAddress(word_);
        thread_.join();
    }

    // Microseconds that the wake-up call takes, the sleeper asleep since a millisecond.
    double timeWake() {
        const uint32_t next = word_.load() + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        word_.store(next);
        const double start = platform::nowMicroseconds();
        platform::wakeOneOnAddress(word_);
        const double us = platform::nowMicroseconds() - start;
        while (awake_.load() != next) std::this_thread::yield();
        return us;
    }

private:
    static constexpr uint32_t kStop = 0xFFFFFFFFu;
    std::atomic<uint32_t> word_{0};
    std::atomic<uint32_t> awake_{kStop};
    std::thread thread_;
};

// 2, 4, 8 and every logical processor, as far as the machine has them.
inline std::vector<int32_t> participantCounts(int32_t logicalProcessors) {
    std::vector<int32_t> counts;
    for (int32_t p : {2, 4, 8}) {
        if (p < logicalProcessors) counts.push_back(p);
    }
    if (logicalProcessors >= 2) counts.push_back(logicalProcessors);
    return counts;
}

}  // namespace quillmoor::bench
