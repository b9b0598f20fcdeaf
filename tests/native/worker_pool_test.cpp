#include "sched/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace quillmoor {
namespace {

// Records every call so the exact cut of the range can be checked.
struct CallLog {
    std::mutex mutex;
    std::vector<std::pair<int64_t, int64_t>> calls;
    std::vector<std::thread::id> threads;

    static void record(void* self, int64_t first, int64_t end) {
        auto* log = static_cast<CallLog*>(self);
        std::lock_guard lock(log->mutex);
        log->calls.emplace_back(first, end);
        log->threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::pair<int64_t, int64_t>> sorted() {
        std::lock_guard lock(mutex);
        auto c = calls;
        std::sort(c.begin(), c.end());
        return c;
    }
};

// Counts how often each item ran; every item must run exactly once.
struct Coverage {
    explicit Coverage(int64_t n) : hits(size_t(n)) {}
    std::vector<std::atomic<int32_t>> hits;

    static void mark(void* self, int64_t first, int64_t end) {
        auto* c = static_cast<Coverage*>(self);
        for (int64_t i = first; i < end; ++i) c->hits[size_t(i)].fetch_add(1, std::memory_order_relaxed);
    }
    bool eachOnce() const {
        return std::all_of(hits.begin(), hits.end(), [](const auto& h) { return h.load() == 1; });
    }
};

using Calls = std::vector<std::pair<int64_t, int64_t>>;

TEST(WorkerPool, CutsTheRangeIntoEqualChunks) {
    WorkerPool pool(7);
    CallLog log;
    pool.parallelFor(10, 4, 8, &CallLog::record, &log);
    EXPECT_EQ(log.sorted(), (Calls{{0, 4}, {4, 8}, {8, 10}}));
}

TEST(WorkerPool, SerialCasesMakeOneCallOnTheCaller) {
    WorkerPool pool(3);
    WorkerPool empty(0);
    struct Case {
        WorkerPool* pool;
        int64_t count, grain;
        int32_t participants;
        Calls expected;
    };
    const Case cases[] = {
        {&pool, 5, 100, 8, {{0, 5}}},     // a single chunk needs no helper
        {&pool, 1000, 10, 1, {{0, 1000}}},  // one participant
        {&pool, 1000, 10, 0, {{0, 1000}}},
        {&pool, 1000, 10, -5, {{0, 1000}}},
        {&pool, 7, 0, 1, {{0, 7}}},        // grain 0 counts as 1
        {&empty, 1000, 10, 8, {{0, 1000}}},  // no workers at all
        {&pool, 0, 10, 8, {}},             // nothing to do
        {&pool, -3, 10, 8, {}},
    };
    for (const Case& c : cases) {
        CallLog log;
        c.pool->parallelFor(c.count, c.grain, c.participants, &CallLog::record, &log);
        EXPECT_EQ(log.sorted(), c.expected) << "count " << c.count << " grain " << c.grain << " participants "
                                            << c.participants;
        for (auto id : log.threads) EXPECT_EQ(id, std::this_thread::get_id());
    }
}

TEST(WorkerPool, NonPositiveGrainCountsAsOne) {
    WorkerPool pool(2);
    CallLog log;
    pool.parallelFor(3, -1, 3, &CallLog::record, &log);
    EXPECT_EQ(log.sorted(), (Calls{{0, 1}, {1, 2}, {2, 3}}));
}

TEST(WorkerPool, WorkerCountIsCappedAt1023) {
    EXPECT_EQ(WorkerPool(0).workerCount(), 0);
    EXPECT_EQ(WorkerPool(-4).workerCount(), 0);
    EXPECT_EQ(WorkerPool(3).workerCount(), 3);
    WorkerPool big(5000);
    EXPECT_EQ(big.workerCount(), 1023);
    Coverage items(1000);
    big.parallelFor(1000, 7, 4, &Coverage::mark, &items);
    EXPECT_TRUE(items.eachOnce());
}

TEST(WorkerPool, HelpersRunChunksAndNeverMoreThanAsked) {
    WorkerPool pool(6);
    // Chunks slow enough that sleeping workers have time to join.
    struct Slow {
        CallLog log;
        static void run(void* self, int64_t first, int64_t end) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            CallLog::record(&static_cast<Slow*>(self)->log, first, end);
        }
    };
    for (int participants : {2, 3, 7}) {
        Slow slow;
        pool.parallelFor(64, 1, participants, &Slow::run, &slow);
        ASSERT_EQ(slow.log.sorted().size(), 64u);
        std::vector<std::thread::id> ids = slow.log.threads;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        EXPECT_LE(ids.size(), size_t(participants));
    }
}

// The caller wakes only a few workers and those wake the rest: a wide job
// whose items wait for one another can only finish if the wake-ups reach every
// helper it asked for.
TEST(WorkerPool, WakeUpsReachEveryHelper) {
    for (int32_t workers : {3, 7, 14}) {
        WorkerPool pool(workers);
        for (int round = 0; round < 3; ++round) {
            struct Barrier {
                std::atomic<int32_t> arrived{0};
                int32_t expected = 0;
                std::atomic<bool> timedOut{false};
                static void run(void* self, int64_t, int64_t) {
                    auto& b = *static_cast<Barrier*>(self);
                    b.arrived.fetch_add(1);
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (b.arrived.load() < b.expected) {
                        if (std::chrono::steady_clock::now() > deadline) {
                            b.timedOut = true;
                            return;
                        }
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                    }
                }
            };
            Barrier barrier;
            barrier.expected = workers + 1;
            pool.parallelFor(workers + 1, 1, workers + 1, &Barrier::run, &barrier);
            EXPECT_FALSE(barrier.timedOut) << workers << " workers: only " << barrier.arrived << " arrived";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // every worker asleep again
        }
    }
}

// Workers watch for a next job only briefly; once a run is over they sleep.
// (clock() is processor time on POSIX systems but wall time on Windows.)
TEST(WorkerPool, IdleWorkersUseNoProcessorTime) {
#ifdef _WIN32
    GTEST_SKIP() << "clock() measures wall time on Windows";
#else
    WorkerPool pool(8);
    Coverage items(9);
    pool.parallelFor(9, 1, 9, &Coverage::mark, &items);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::clock_t start = std::clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    EXPECT_LT(seconds, 0.02) << "8 idle workers used " << seconds << " s of processor time in 0.2 s";
#endif
}

TEST(WorkerPool, DestroysWhileIdle) {
    for (int workers : {1, 4, 32}) {
        WorkerPool pool(workers);
        Coverage items(50);
        pool.parallelFor(50, 1, workers + 1, &Coverage::mark, &items);
        EXPECT_TRUE(items.eachOnce());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // let the workers fall asleep
    }
    WorkerPool untouched(8);  // never given a job
}

TEST(WorkerPool, RepeatedCreateRunDestroy) {
    // Stop requests racing with workers that are just falling asleep.
    for (int round = 0; round < 200; ++round) {
        WorkerPool pool(1 + round % 6);
        Coverage items(64);
        pool.parallelFor(64, 4, 8, &Coverage::mark, &items);
        ASSERT_TRUE(items.eachOnce()) << "round " << round;
    }
}

TEST(WorkerPool, ConcurrentCallersEachCompleteTheirOwnRange) {
    for (int workers : {1, 3}) {
        WorkerPool pool(workers);
        constexpr int kCallers = 4;
        constexpr int kRounds = 300;
        std::vector<std::thread> callers;
        std::atomic<int> failures{0};
        for (int t = 0; t < kCallers; ++t) {
            callers.emplace_back([&, t] {
                std::mt19937 rng(uint32_t(t + 1));
                for (int r = 0; r < kRounds; ++r) {
                    const int64_t count = 1 + rng() % 3000;
                    Coverage items(count);
                    pool.parallelFor(count, 1 + rng() % 64, 1 + int32_t(rng() % 5), &Coverage::mark, &items);
                    if (!items.eachOnce()) failures.fetch_add(1);
                }
            });
        }
        for (auto& c : callers) c.join();
        EXPECT_EQ(failures.load(), 0) << workers << " workers";
    }
}

// Holds every participant of a job until `expected` of them have entered, or
// until a bound far beyond any scheduling delay, after which nobody waits.
class Gathering {
public:
    explicit Gathering(int32_t expected) : expected_(expected) {}

    static void enter(void* self, int64_t, int64_t) { static_cast<Gathering*>(self)->enterAndWait(); }
    bool complete() {
        std::lock_guard lock(mutex_);
        return !timedOut_;
    }

private:
    void enterAndWait() {
        std::unique_lock lock(mutex_);
        if (++entered_ >= expected_) everyone_.notify_all();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        if (!everyone_.wait_until(lock, deadline, [&] { return entered_ >= expected_ || timedOut_; })) {
            timedOut_ = true;
            everyone_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable everyone_;
    const int32_t expected_;
    int32_t entered_ = 0;
    bool timedOut_ = false;
};

// Releases two threads within a fraction of a microsecond: spinning, as a
// sleeping barrier, or a yield, lets one of them run tens of microseconds
// before the other. It yields only after a while, for machines with fewer
// processors than threads. False once either thread has given up, so that
// the other does not wait for it.
class StartLine {
public:
    bool arriveAndWait() {
        const uint32_t generation = generation_.load();
        if (arrived_.fetch_add(1) + 1 == 2) {
            arrived_.store(0);
            generation_.fetch_add(1);
            return !abandoned_;
        }
        for (int spins = 0; generation_.load() == generation && !abandoned_; ++spins) {
            if (spins < 100000) {
                __builtin_ia32_pause();
            } else {
                std::this_thread::yield();
            }
        }
        return !abandoned_;
    }
    void abandon() { abandoned_ = true; }

private:
    std::atomic<uint32_t> arrived_{0};
    std::atomic<uint32_t> generation_{0};
    std::atomic<bool> abandoned_{false};
};

// Both callers run kRounds jobs of `helpers` helpers each, the first one
// warming up `watching` workers before each round; every round must gather.
void twoCallersGatherEveryRound(int32_t workers, int32_t helpers, int32_t watching) {
    const int32_t participants = helpers + 1;
    WorkerPool pool(workers);
    constexpr int kRounds = 200;
    std::vector<std::unique_ptr<Gathering>> rounds;
    for (int round = 0; round < kRounds; ++round) rounds.push_back(std::make_unique<Gathering>(2 * participants));
    StartLine start;
    // Returns the first round in which the participants did not all gather, or -1.
    auto callRounds = [&](bool warmsUp) {
        for (int round = 0; round < kRounds; ++round) {
            if (warmsUp) {
                // Leaves `watching` workers watching and the others asleep: the
                // pause outlasts any watch (the result does not depend on it,
                // only how likely the round is to meet the fault). The helpers
                // count as watchers once they have left the job, which may be
                // just after it returned, so the round starts a few
                // microseconds later, well within their watch.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                Gathering warmUp(watching + 1);
                pool.parallelFor(watching + 1, 1, watching + 1, &Gathering::enter, &warmUp);
                if (!warmUp.complete()) return round;
                const auto settled = std::chrono::steady_clock::now() + std::chrono::microseconds(10);
                while (std::chrono::steady_clock::now() < settled) {
                }
            }
            if (!start.arriveAndWait()) return -1;
            Gathering& both = *rounds[size_t(round)];
            pool.parallelFor(participants, 1, participants, &Gathering::enter, &both);
            if (!both.complete()) return round;
        }
        return -1;
    };
    int otherFailed = -1;
    std::thread other([&] {
        otherFailed = callRounds(false);
        if (otherFailed >= 0) start.abandon();
    });
    const int failed = callRounds(true);
    if (failed >= 0) start.abandon();
    other.join();
    EXPECT_EQ(failed, -1) << "the helpers of both jobs did not all gather";
    EXPECT_EQ(otherFailed, -1) << "the helpers of both jobs did not all gather";
}


// Two callers queue jobs at the same moment while the helpers of a job just
// finished are still watching for work and the other workers sleep. Every
// participant of both jobs waits until all of them are inside, so helpers
// cannot finish one job and then serve the other: a caller that counted on
// watchers which the other job took waits for the bound, as nobody wakes the
// sleepers for it. With fewer watchers than both jobs need, one job takes
// them and the other wakes sleepers; with every worker watching, both jobs
// count on watchers and the spare ones may take any job's place first.
TEST(WorkerPool, TwoCallersEachGetTheirHelpersFromWatchersAndSleepers) {
    constexpr int32_t kHelpers = 4;
    constexpr int32_t kWorkers = 2 * kHelpers + 2;
    for (const int32_t watching : {kHelpers, kWorkers}) {
        SCOPED_TRACE(testing::Message() << watching << " workers watching");
        twoCallersGatherEveryRound(kWorkers, kHelpers, watching);
    }
}

TEST(WorkerPool, StressManyRandomJobs) {
    WorkerPool pool(int32_t(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)) - 1);
    std::mt19937 rng(12345);
    for (int j = 0; j < 5000; ++j) {
        const int64_t count = rng() % 700;
        const int64_t grain = int64_t(rng() % 40) - 2;
        Coverage items(count);
        pool.parallelFor(count, grain, int32_t(rng() % 10), &Coverage::mark, &items);
        ASSERT_TRUE(items.eachOnce()) << "job " << j << " count " << count << " grain " << grain;
    }
}

// Overwrites the stack below the caller, where parallelFor kept its job, so
// that a sanitizer sees any helper that reads the job after the call returned.
[[gnu::noinline]] void overwriteDeadStack() {
    volatile unsigned char frame[4096];
    for (auto& byte : frame) byte = 0xA5;
}

// The caller often finishes a small job on its own while watchers are still
// taking their places in it; such a late helper reads the job on the caller's
// stack on its way out, so the call must wait for it too.
TEST(WorkerPool, ReturnsOnlyAfterLateHelpersHaveLeft) {
    WorkerPool pool(int32_t(std::clamp(std::thread::hardware_concurrency(), 4u, 16u)) - 1);
    const int32_t everyone = pool.workerCount() + 1;
    for (int round = 0; round < 20000; ++round) {
        Coverage items(everyone);
        pool.parallelFor(everyone, 1, everyone, &Coverage::mark, &items);
        ASSERT_TRUE(items.eachOnce()) << "round " << round;
        overwriteDeadStack();
    }
}

// A job wider than the workers watching gets its first helpers from the
// watchers and the rest by wake-ups: every helper it asked for must arrive.
TEST(WorkerPool, WatchersAndWokenWorkersTogetherMakeUpAJob) {
    constexpr int32_t kWorkers = 9;
    WorkerPool pool(kWorkers);
    for (const int32_t watching : {1, 4, 8}) {
        for (int round = 0; round < 20; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // every worker asleep
            Gathering warmUp(watching + 1);
            pool.parallelFor(watching + 1, 1, watching + 1, &Gathering::enter, &warmUp);
            ASSERT_TRUE(warmUp.complete());
            Gathering all(kWorkers + 1);
            pool.parallelFor(kWorkers + 1, 1, kWorkers + 1, &Gathering::enter, &all);
            ASSERT_TRUE(all.complete()) << watching << " watching, round " << round;
        }
    }
}

}  // namespace
}  // namespace quillmoor
