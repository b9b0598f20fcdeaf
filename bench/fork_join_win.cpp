// Fork/join overhead of the worker pool, self-timed: Google Benchmark is not
// available for the cross build. Prints "p,asleep mean,asleep median,watching
// mean,watching median" per participant count, then "wake,mean,median" for
// one wake-up of a sleeping thread, in microseconds.
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "fork_join.h"

namespace {

struct Summary {
    double mean, median;
};

template <typename Fn>
Summary summarise(int rounds, Fn&& timeOne) {
    for (int i = 0; i < 50; ++i) timeOne();  // warm-up
    std::vector<double> times(static_cast<size_t>(rounds));
    double sum = 0;
    for (double& t : times) sum += (t = timeOne());
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return {sum / rounds, times[size_t(rounds / 2)]};
}

}  // namespace

int main() {
    using namespace quillmoor;
    const int32_t logical = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    WorkerPool pool(logical - 1);
    std::printf("p,asleep_mean_us,asleep_median_us,watching_mean_us,watching_median_us\n");
    for (int32_t p : bench::participantCounts(logical)) {
        const Summary asleep = summarise(bench::kRounds, [&] { return bench::timeForkJoin(pool, p); });
        const Summary watching = summarise(bench::kRounds, [&] { return bench::timeForkJoinWatching(pool, p); });
        std::printf("%d,%.2f,%.2f,%.2f,%.2f\n", p, asleep.mean, asleep.median, watching.mean, watching.median);
    }
    bench::Sleeper sleeper;
    const Summary wake = summarise(bench::kRounds / 4, [&] { return sleeper.timeWake(); });
    std::printf("wake,%.2f,%.2f\n", wake.mean, wake.median);
    return 0;
}
