// Fork/join overhead of the worker pool, with Google Benchmark.
#include <benchmark/benchmark.h>

#include <thread>

#include "fork_join.h"

namespace quillmoor::bench {
namespace {

// Times the same pool at several participant counts, with its workers asleep or still watching,
// beside the bare cost of one wake-up; the count is at least 1 because hardware_concurrency may
// return 0.
int32_t logicalProcessors() { return int32_t(std::max(1u, std::thread::hardware_concurrency())); }

WorkerPool& pool() {
    // One fewer worker than processors, since the calling thread takes part too.
    static WorkerPool instance(logicalProcessors() - 1);
    return instance;
}

void BM_ForkJoin(benchmark::State& state) {
    const auto participants = int32_t(state.range(0));
    // The helper returns microseconds, while SetIterationTime expects seconds.
    for (auto _ : state) state.SetIterationTime(timeForkJoin(pool(), participants) / 1e6);
}

void BM_ForkJoinWatching(benchmark::State& state) {
    const auto participants = int32_t(state.range(0));
    for (auto _ : state) state.SetIterationTime(timeForkJoinWatching(pool(), participants) / 1e6);
}

void BM_WakeSleeper(benchmark::State& state) {
    Sleeper sleeper;
    for (auto _ : state) state.SetIterationTime(sleeper.timeWake() / 1e6);
}

void participantArgs(benchmark::internal::Benchmark* b) {
    // With 8 processors this registers 2, 4 and 8, the last only once.
    for (int32_t p : participantCounts(logicalProcessors())) b->Arg(p);
}

// Manual time leaves out the millisecond of sleep before each fork, which alone makes 2000 rounds
// last two seconds.
BENCHMARK(BM_ForkJoin)->ArgName("p")->Apply(participantArgs)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForkJoinWatching)->ArgName("p")->Apply(participantArgs)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WakeSleeper)->Iterations(kRounds / 4)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmoor::bench

BENCHMARK_MAIN();
