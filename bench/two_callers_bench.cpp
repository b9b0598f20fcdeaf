// Two render threads sharing one worker pool, as the saver on two monitors
// with large swarms: both call parallelFor(5, 1, 5) with 300 us chunks at the
// same moment, round after round, so the helpers of one round are still
// watching for work when the next begins. Counts the rounds in which a job
// ran on fewer than its five participants, and those in which a job took
// over 500 us (one chunk each would take about 300).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "common/platform.h"
#include "sched/worker_pool.h"

namespace quillmoor::bench {
namespace {

constexpr int32_t kWorkers = 12;
constexpr int64_t kChunks = 5;
constexpr double kChunkMicroseconds = 300.0;
constexpr double kSlowMicroseconds = 500.0;
constexpr int kRounds = 2000;

// The threads that ran one job's chunks, one entry per chunk.
struct JobRecord {
    std::array<std::thread::id, kChunks> threads{};

    static void run(void* self, int64_t first, int64_t) {
        static_cast<JobRecord*>(self)->threads[size_t(first)] = std::this_thread::get_id();
        const double until = platform::nowMicroseconds() + kChunkMicroseconds;
        while (platform::nowMicroseconds() < until) {
        }
    }
    int32_t participants() const {
        auto ids = threads;
        std::sort(ids.begin(), ids.end());
        return int32_t(std::unique(ids.begin(), ids.end()) - ids.begin());
    }
};

// Lets both callers start a round together: a sleeping barrier would
// release them tens of microseconds apart.
class SpinBarrier {
public:
    void arriveAndWait() {
        const uint32_t generation = generation_.load();
        if (arrived_.fetch_add(1) + 1 == 2) {
            arrived_.store(0);
            generation_.fetch_add(1);
            return;
        }
        while (generation_.load() == generation) __builtin_ia32_pause();
    }

private:
    std::atomic<uint32_t> arrived_{0};
    std::atomic<uint32_t> generation_{0};
};

struct RoundResult {
    bool shortOfHelpers = false;
    bool slow = false;
};

void callRounds(WorkerPool& pool, SpinBarrier& barrier, RoundResult* results) {
    for (int round = 0; round < kRounds; ++round) {
        JobRecord job;
        barrier.arriveAndWait();
        const double start = platform::nowMicroseconds();
        pool.parallelFor(kChunks, 1, int32_t(kChunks), &JobRecord::run, &job);
        const double us = platform::nowMicroseconds() - start;
        results[round].shortOfHelpers = job.participants() < kChunks;
        results[round].slow = us > kSlowMicroseconds;
    }
}

void BM_TwoCallers(benchmark::State& state) {
    int shortRounds = 0, slowRounds = 0;
    for (auto _ : state) {
        WorkerPool pool(kWorkers);
        SpinBarrier barrier;
        static RoundResult first[kRounds], second[kRounds];
        std::thread other([&] { callRounds(pool, barrier, second); });
        callRounds(pool, barrier, first);
        other.join();
        for (int round = 0; round < kRounds; ++round) {
            shortRounds += first[round].shortOfHelpers || second[round].shortOfHelpers;
            slowRounds += first[round].slow || second[round].slow;
        }
    }
    const double rounds = double(kRounds) * double(state.iterations());
    state.counters["short_pct"] = 100.0 * shortRounds / rounds;
    state.counters["slow_pct"] = 100.0 * slowRounds / rounds;
}

BENCHMARK(BM_TwoCallers)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmoor::bench

BENCHMARK_MAIN();
