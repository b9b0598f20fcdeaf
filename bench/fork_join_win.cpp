// Fork/join overhead of the worker pool, self-timed: Google Benchmark is not
// available for the cross build. Prints one "p,mean_us,median_us" line per row.
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "fork_join.h"

int main() {
    using namespace quillmoor;
    const int32_t logical = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    WorkerPool pool(logical - 1);
    std::printf("p,mean_us,median_us\n");
    for (int32_t p : bench::participantCounts(logical)) {
        for (int i = 0; i < 50; ++i) bench::timeForkJoin(pool, p);  // warm-up
        std::vector<double> times(bench::kRounds);
        double sum = 0;
        for (double& t : times) sum += (t = bench::timeForkJoin(pool, p));
        std::nth_element(times.begin(), times.begin() + bench::kRounds / 2, times.end());
        std::printf("%d,%.2f,%.2f\n", p, sum / bench::kRounds, times[bench::kRounds / 2]);
    }
    return 0;
}
