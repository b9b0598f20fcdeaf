// Fork/join overhead of the worker pool, with Google Benchmark.
#include <benchmark/benchmark.h>

#include <thread>

#include "fork_join.h"

namespace quillmoor::bench {
namespace {

int32_t logicalProcessors() { return int32_t(std::max(1u, std::thread::hardware_concurrency())); }

void BM_ForkJoin(benchmark::State& state) {
    static WorkerPool pool(logicalProcessors() - 1);
    const auto participants = int32_t(state.range(0));
    for (auto _ : state) state.SetIterationTime(timeForkJoin(pool, participants) / 1e6);
}

void participantArgs(benchmark::internal::Benchmark* b) {
    for (int32_t p : participantCounts(logicalProcessors())) b->Arg(p);
}

BENCHMARK(BM_ForkJoin)->ArgName("p")->Apply(participantArgs)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmoor::bench

BENCHMARK_MAIN();
