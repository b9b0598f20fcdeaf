#include "sched/phase_runner.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <thread>

#include "common/platform.h"
#include "sched/worker_pool.h"

namespace quillmoor {

namespace {

// A participant that finds a phase's chunks all taken waits for the others
// to finish theirs: a chunk is a few microseconds, so it spins, yielding now
// and then to a participant that waits for a processor; past this long (one
// preempted for a time slice) it sleeps instead.
constexpr double kSpinMicroseconds = 200.0;

// Each on its own cache line: every participant takes chunks from them.
struct alignas(64) PhaseCounters {
    std::atomic<int64_t> next{0};
    std::atomic<int64_t> done{0};
    std::atomic<bool> sleepers{false};
};
static_assert(sizeof(PhaseCounters) == 64);

struct PhaseRun {
    std::span<Phase> phases;
    void* context;
    PhaseCounters counters[kMaxPhases];

    void waitForEnd(PhaseCounters& c, int64_t chunks) {
        const double end = platform::nowMicroseconds() + kSpinMicroseconds;
        for (;;) {
            for (int i = 0; i < 64; ++i) {
                if (c.done.load() >= chunks) return;
                __builtin_ia32_pause();
            }
            if (platform::nowMicroseconds() >= end) break;
            std::this_thread::yield();
        }
        c.sleepers.store(true);
        for (int64_t done = c.done.load(); done < chunks; done = c.done.load()) platform::waitOnAddress(c.done, done);
    }

    void participate(int32_t participant) {
        // Past the last phase that wants it, a participant has nothing to
        // wait for: it leaves, and its core goes to those still working.
        size_t end = 0;
        for (size_t p = 0; p < phases.size(); ++p)
            if (participant < std::max(phases[p].participants, 1)) end = p + 1;
        for (size_t p = 0; p < end; ++p) {
            const Phase& phase = phases[p];
            PhaseCounters& c = counters[p];
            const int64_t chunks = phase.chunks;
            if (participant < std::max(phase.participants, 1)) {
                for (int64_t chunk = c.next.fetch_add(1); chunk < chunks; chunk = c.next.fetch_add(1)) {
                    phase.run(context, chunk, participant);
                    if (c.done.fetch_add(1) + 1 == chunks && c.sleepers.load()) platform::wakeAllOnAddress(c.done);
                }
            }
            // All chunks of the last phase are taken, and the fork's join
            // waits for those still running.
            if (p + 1 < end) waitForEnd(c, chunks);
        }
    }

    static void participant(void* self, int64_t first, int64_t end) {
        for (int64_t i = first; i < end; ++i) static_cast<PhaseRun*>(self)->participate(int32_t(i));
    }
};

}  // namespace

void runPhases(WorkerPool& pool, int32_t participants, std::span<Phase> phases, void* context) {
    assert(phases.size() <= kMaxPhases);
    PhaseRun run{phases.first(std::min(phases.size(), kMaxPhases)), context, {}};
    // One item per participant: a pool without helpers makes one call for
    // all of them, which runs every phase on the caller.
    pool.parallelFor(std::max(participants, 1), 1, participants, &PhaseRun::participant, &run);
}

}  // namespace quillmoor
