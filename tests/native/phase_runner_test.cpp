/*
 * Runs tables of phases through runPhases and checks that phases don't overlap, that each chunk
 * runs once and that a phase keeps to its limit of participants. The chunks themselves are the
 * probes: as they run they compare the counters of the other phases and log their own work in the
 * shared Ledger. The test reads the ledger once runPhases has returned. Chunks run on several
 * threads, so the counters are atomic.
 */
#include "sched/phase_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "sched/worker_pool.h"

namespace quillmoor {
namespace {

// Counts every chunk of every phase, and what each chunk saw of the other
// phases as it ran: every chunk of the phases before it done, none of the
// phases after it begun.
struct Ledger {
    struct PhaseLog {
        std::vector<std::atomic<int32_t>> hits;
        std::atomic<int64_t> finished{0};
        // The highest participant number seen, -1 while no chunk has run.
        std::atomic<int32_t> widestParticipant{-1};
    };
    std::vector<std::unique_ptr<PhaseLog>> logs;
    // The same table that the runner works on, so a count set by a chunk is seen by both. It
    // belongs to the caller and must outlive the ledger.
    std::vector<Phase>* phases = nullptr;
    std::atomic<int32_t> outOfOrder{0};
    // A chunk of phase `decider` sets the count of phase decider + 1.
    size_t decider = SIZE_MAX;
    int64_t decided = 0;

    Ledger(std::vector<Phase>& table, int64_t maxChunks) : phases(&table) {
        for (size_t p = 0; p < table.size(); ++p) {
            logs.push_back(std::make_unique<PhaseLog>());
            // Atomics can be neither copied nor moved, so the vector is made at its full size and
            // can't grow later.
            logs.back()->hits = std::vector<std::atomic<int32_t>>(size_t(maxChunks));
        }
    }

    // A chunk isn't told its phase, so each phase gets its own instance with the number built in.
    template <size_t P>
    static void run(void* self, int64_t chunk, int32_t participant) {
        auto& l = *static_cast<Ledger*>(self);
        for (size_t before = 0; before < P; ++before)
            if (l.logs[before]->finished.load() != (*l.phases)[before].chunks) l.outOfOrder.fetch_add(1);
        for (size_t after = P + 1; after < l.logs.size(); ++after)
            if (l.logs[after]->finished.load() != 0) l.outOfOrder.fetch_add(1);
        PhaseLog& log = *l.logs[P];
        log.hits[size_t(chunk)].fetch_add(1);
        int32_t widest = log.widestParticipant.load();
        // Raises the maximum without a lock. A failed exchange loads the current value into
        // widest, so the loop ends as soon as another thread has stored a number at least as high.
        while (participant > widest && !log.widestParticipant.compare_exchange_weak(widest, participant)) {
        }
        // Has to be set before the chunk returns, as the next phase may start right after. The
        // deciding phase has a single chunk, so there is one writer, and it can't be the last
        // phase.
        if (P == l.decider) (*l.phases)[P + 1].chunks = l.decided;
        // Comes last, so that a full count means that all work of the phase is done, the decision
        // included.
        log.finished.fetch_add(1);
    }
};

using ChunkRun = void (*)(void*, int64_t, int32_t);
// The longest case has five phases. A longer one needs another entry here.
constexpr ChunkRun kRuns[] = {&Ledger::run<0>, &Ledger::run<1>, &Ledger::run<2>, &Ledger::run<3>, &Ledger::run<4>};

struct PhaseSpec {
    int64_t chunks;
    // The default sets no limit of its own, so the participants of the run apply.
    int32_t participants = INT32_MAX;
};

struct Case {
    const char* name;
    int32_t workers;
    int32_t participants;
    std::vector<PhaseSpec> phases;
    size_t decider = SIZE_MAX;  // this phase's single chunk sets the next one's count
    int64_t decided = 0;
};

TEST(PhaseRunner, PhasesRunInOrderEachChunkOnceWhateverTheParticipants) {
    const std::vector<Case> cases = {
        {"one participant", 3, 1, {{7}, {1}, {40}, {5}}},
        {"a pool without workers", 0, 8, {{7}, {1}, {40}, {5}}},
        {"as many as the pool", 3, 4, {{64}, {1}, {300}, {17}}},
        {"more participants than workers", 2, 9, {{64}, {1}, {300}, {17}}},
        {"more participants than chunks", 7, 8, {{2}, {1}, {3}, {1}}},
        {"empty phases between", 5, 6, {{0}, {33}, {0}, {0}, {9}}},
        {"a phase decides the next one's count", 5, 6, {{50}, {1}, {0}, {20}}, 1, 123},
        {"a phase decides to skip the next", 5, 6, {{50}, {1}, {99}, {20}}, 1, 0},
        {"phases for fewer participants", 7, 8, {{200, 2}, {1, 1}, {200, 5}, {100}}},
        {"the last phases for fewer participants", 7, 8, {{200}, {100, 3}, {1, 1}, {50, 2}}},
    };
    for (const Case& c : cases) {
        // One pool serves all 50 rounds, so the runs also show that it can be used again.
        WorkerPool pool(c.workers);
        // Repeated: which participant comes when changes from run to run.
        for (int round = 0; round < 50; ++round) {
            SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
            std::vector<Phase> phases;
            // Starts from the decided count, which the table doesn't show: 123 is more than its
            // largest entry of 50, and the hits need room for all of them.
            int64_t maxChunks = c.decided;
            for (size_t p = 0; p < c.phases.size(); ++p) {
                phases.push_back({kRuns[p], c.phases[p].chunks, c.phases[p].participants});
                maxChunks = std::max(maxChunks, c.phases[p].chunks);
            }
            Ledger ledger(phases, maxChunks);
            ledger.decider = c.decider;
            ledger.decided = c.decided;
            runPhases(pool, c.participants, phases, &ledger);
            ASSERT_EQ(ledger.outOfOrder.load(), 0);
            for (size_t p = 0; p < phases.size(); ++p) {
                const Ledger::PhaseLog& log = *ledger.logs[p];
                // The table's own count no longer holds for a decided phase: 99 becomes 0 when it
                // is skipped.
                const int64_t want = c.decider != SIZE_MAX && p == c.decider + 1 ? c.decided : c.phases[p].chunks;
                ASSERT_EQ(log.finished.load(), want) << "phase " << p;
                // Goes on past the phase's own count, to catch chunks that should not have run.
                for (int64_t chunk = 0; chunk < maxChunks; ++chunk)
                    ASSERT_EQ(log.hits[size_t(chunk)].load(), chunk < want ? 1 : 0) << "phase " << p << " chunk " << chunk;
                // Participants count from 0, so a limit of 2 allows numbers 0 and 1. A phase
                // without chunks passes with its -1.
                const int32_t cap = std::min(c.participants, c.phases[p].participants);
                ASSERT_LT(log.widestParticipant.load(), std::max(cap, 1)) << "phase " << p;
            }
        }
    }
}

}  // namespace
}  // namespace quillmoor
