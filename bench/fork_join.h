#pragma once
// The fork/join measurement shared by the Google Benchmark program and the
// self-timing Windows program.
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "common/platform.h"
#include "sched/worker_pool.h"

namespace quillmoor::bench {

constexpr int kRounds = 2000;

inline void emptyChunk(void*, int64_t, int64_t) {}

// One empty parallelFor over p items with p participants, started once every
// worker has gone back to sleep; returns its duration in microseconds.
inline double timeForkJoin(WorkerPool& pool, int32_t participants) {
    // A millisecond, because shorter sleeps return at once on Windows.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double start = platform::nowMicroseconds();
    pool.parallelFor(participants, 1, participants, emptyChunk, nullptr);
    return platform::nowMicroseconds() - start;
}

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
