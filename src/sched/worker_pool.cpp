#include "sched/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "common/platform.h"
#include "common/sync.h"

namespace quillmoor {

namespace {

constexpr int32_t kMaxWorkers = 1023;

// Waking a sleeper costs its waker a system call of several microseconds,
// tens of them in a virtual machine whose idle processors are halted. The
// caller wakes two helpers and every helper that joins wakes two more, so the
// wake-ups of a wide job run side by side, a tree log2(helpers) deep, instead
// of one after another on the caller.
constexpr int32_t kWakeFanout = 2;

// A worker that has finished its part watches for the next job this long
// before it sleeps: the phases of a tick follow each other within far less,
// and a job found while watching needs no wake-up. Bounded, so the workers
// sleep while the render thread waits for its next tick.
constexpr double kWatchMicroseconds = 50.0;

// The workers watching for a job, in one word so that a caller moves them
// into its job's seats in one step and a watcher takes a seat in one
// fetch_add, with no lock: fourteen watchers queueing on the pool mutex at
// every fork cost more than the fork. A watcher counts as free until a job
// reserves it, as a seat of the job holding the lane, or as a reservation of
// a queued job; it leaves the count by taking one of the three. Watchers are
// interchangeable, so any of them may take any seat or reservation.
namespace watchers {
// Bits 0-15: seats taken; 16-31: seats offered; 32-47: free watchers. A
// watcher adds to `taken` only while it saw a seat open, at most once per
// offer, so the field stays below twice the worker count.
constexpr uint64_t kTakenOne = 1, kOfferedOne = uint64_t(1) << 16, kFreeOne = uint64_t(1) << 32;
constexpr uint64_t kField = 0xFFFF;
static_assert(2 * kMaxWorkers < kField);

constexpr int32_t taken(uint64_t w) { return int32_t(w & kField); }
constexpr int32_t offered(uint64_t w) { return int32_t((w >> 16) & kField); }
constexpr int32_t freeCount(uint64_t w) { return int32_t((w >> 32) & kField); }
constexpr bool seatOpen(uint64_t w) { return taken(w) < offered(w); }
constexpr uint64_t pack(int32_t freeWatchers, int32_t seatsOffered) {
    return uint64_t(freeWatchers) * kFreeOne + uint64_t(seatsOffered) * kOfferedOne;
}
}  // namespace watchers

// One parallelFor call; lives on the caller's stack until the call returns.
struct Job {
    ChunkFn fn = nullptr;
    void* userData = nullptr;
    int64_t count = 0;
    int64_t grain = 1;
    int64_t chunks = 0;
    int32_t maxHelpers = 0;
    // Guarded by the pool mutex, for a job in the queue: the helpers that may
    // join through it, those that did, the wake-ups not yet sent, and the
    // watchers counted on instead of a wake-up that have not joined yet.
    int32_t queueRoom = 0;
    int32_t joined = 0;
    int32_t wakesLeft = 0;
    int32_t reservedWatchers = 0;
    std::atomic<int64_t> nextChunk{0};
    std::atomic<int64_t> doneChunks{0};
    std::atomic<bool> callerSleeps{false};  // the caller waits on doneChunks in the system
    // Raised by each helper as the last thing it does with the job.
    std::atomic<int32_t> departed{0};

    // Called with the pool mutex held: the wake-ups its next participant sends.
    int32_t takeWakes() {
        const int32_t n = std::min(kWakeFanout, wakesLeft);
        wakesLeft -= n;
        return n;
    }
    bool hasUnreservedRoom() const { return joined + reservedWatchers < queueRoom; }
    bool exhausted() const { return nextChunk.load() >= chunks; }
};

// Spins while pending() holds, until `end` at the latest, yielding now and
// then to threads that wait for a processor; true when it ended.
template <typename Pending>
bool spinUntil(double end, Pending&& pending) {
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (!pending()) return true;
            __builtin_ia32_pause();
        }
        if (platform::nowMicroseconds() >= end) return !pending();
        std::this_thread::yield();
    }
}

template <typename Pending>
bool spinWhile(Pending&& pending) {
    return spinUntil(platform::nowMicroseconds() + kWatchMicroseconds, pending);
}

// Takes chunks until none is left. The participant finishing the last chunk
// wakes the caller only if it went to sleep: a wake-up costs a system call.
// It has not departed then, so the job is alive.
void runChunks(Job& job) {
    for (;;) {
        const int64_t c = job.nextChunk.fetch_add(1);
        if (c >= job.chunks) return;
        const int64_t first = c * job.grain;
        job.fn(job.userData, first, std::min(job.count, first + job.grain));
        if (job.doneChunks.fetch_add(1) + 1 == job.chunks && job.callerSleeps.load())
            platform::wakeAllOnAddress(job.doneChunks);
    }
}

}  // namespace

struct WorkerPool::State {
    // The word every watcher spins on, alone on its cache line.
    alignas(64) std::atomic<uint64_t> watchers{0};
    // The job whose seats the watchers may take, one at a time: a caller
    // that finds it taken queues its job instead. Set before the seats are
    // offered and cleared only once every seated helper has departed, so a
    // watcher holding a seat always finds its job here.
    alignas(64) std::atomic<Job*> laneJob{nullptr};
    // Counts the jobs queued, for workers watching for the next one.
    std::atomic<uint32_t> jobsQueued{0};
    alignas(64) Mutex mutex;
    ConditionVariable workAvailable;
    ConditionVariable helperLeft;
    // Jobs that need helpers beyond the lane's seats or that found the lane
    // taken, oldest first. It holds one job per concurrent caller, so a
    // vector serves; unlike a deque, whose blocks move with the queue's ends,
    // it stops allocating once it has grown.
    std::vector<Job*> queue;
    std::vector<std::jthread> workers;

    State() { queue.reserve(64); }

    // Workers asleep in workAvailable see the stop request at the notification.
    ~State() {
        for (auto& worker : workers) worker.request_stop();
        workAvailable.notifyAll();
        for (auto& worker : workers) worker.join();
    }

    void wake(int32_t n) {
        for (int32_t i = 0; i < n; ++i) workAvailable.notifyOne();
    }

    // --- the watchers' word

    // Moves up to `wanted` free watchers into seats of the job that holds the lane.
    int32_t offerSeats(int32_t wanted) {
        uint64_t w = watchers.load();
        int32_t seats = 0;
        do {
            seats = std::min(wanted, watchers::freeCount(w));
        } while (!watchers.compare_exchange_weak(w, watchers::pack(watchers::freeCount(w) - seats, seats)));
        return seats;
    }

    // Ends the offer: the seats left open go back to the free watchers.
    // Returns the seats taken, the helpers that entered through the lane.
    int32_t closeSeats() {
        uint64_t w = watchers.load();
        int32_t seated = 0;
        do {
            seated = std::min(watchers::taken(w), watchers::offered(w));
        } while (!watchers.compare_exchange_weak(
            w, watchers::pack(watchers::freeCount(w) + watchers::offered(w) - seated, 0)));
        return seated;
    }

    // Takes up to `wanted` free watchers for a queued job.
    int32_t reserveFree(int32_t wanted) {
        uint64_t w = watchers.load();
        int32_t n = 0;
        do {
            n = std::min(wanted, watchers::freeCount(w));
        } while (n > 0 && !watchers.compare_exchange_weak(w, w - uint64_t(n) * watchers::kFreeOne));
        return n;
    }

    void releaseFree(int32_t n) { watchers.fetch_add(uint64_t(n) * watchers::kFreeOne); }

    void registerWatcher() { releaseFree(1); }

    // A watcher's way into the lane's job, if a seat is open.
    Job* takeSeat() {
        if (!watchers::seatOpen(watchers.load())) return nullptr;
        if (!watchers::seatOpen(watchers.fetch_add(watchers::kTakenOne))) return nullptr;
        return laneJob.load();
    }

    // --- the queue, with the mutex held

    // A job leaving the queue gives back the watchers it reserved and no longer needs.
    void releaseReservations(Job& job) {
        releaseFree(job.reservedWatchers);
        job.reservedWatchers = 0;
    }

    void dropExhaustedJobs() {
        std::erase_if(queue, [&](Job* job) {
            if (!job->exhausted()) return false;
            releaseReservations(*job);
            return true;
        });
    }

    static Job* join(Job& job, int32_t& wakes) {
        ++job.joined;
        wakes = job.takeWakes();
        return &job;
    }

    // A woken worker joins the first job with room that no watcher holds.
    Job* joinOpenJob(int32_t& wakes) {
        dropExhaustedJobs();
        for (Job* job : queue) {
            if (job->hasUnreservedRoom()) return join(*job, wakes);
        }
        return nullptr;
    }

    // A watcher takes up a reservation if a job holds one, else gives up its
    // place among the free watchers for room in a job, if any.
    Job* joinQueuedAsWatcher(int32_t& wakes) {
        dropExhaustedJobs();
        for (Job* job : queue) {
            if (job->reservedWatchers > 0) {
                --job->reservedWatchers;
                return join(*job, wakes);
            }
        }
        for (Job* job : queue) {
            if (job->hasUnreservedRoom() && reserveFree(1) == 1) return join(*job, wakes);
        }
        return nullptr;
    }

    // --- workers

    // Watches for a job until the watch time is over or a stop is requested,
    // then leaves the watchers' count: returns the job it joined, or nullptr
    // once it is no longer counted. `seen` is the queue's count from before
    // the worker was counted as a watcher, so no job that counted on it
    // goes unnoticed.
    Job* watchForJob(uint32_t seen, const std::stop_token& stop, int32_t& wakes) {
        const double end = platform::nowMicroseconds() + kWatchMicroseconds;
        for (;;) {
            const bool noticed = spinUntil(end, [&] {
                return !watchers::seatOpen(watchers.load()) && jobsQueued.load() == seen && !stop.stop_requested();
            });
            if (Job* job = takeSeat()) return job;
            if (const uint32_t queued = jobsQueued.load(); queued != seen) {
                seen = queued;
                std::lock_guard lock(mutex);
                if (Job* job = joinQueuedAsWatcher(wakes)) return job;
            }
            if (!noticed || stop.stop_requested()) return leaveWatch(wakes);
        }
    }

    // A watcher whose watch is over takes whatever counts it: an open seat, a
    // place among the free watchers, or else a reservation that a queued job
    // made of it.
    Job* leaveWatch(int32_t& wakes) {
        for (;;) {
            if (Job* job = takeSeat()) return job;
            if (reserveFree(1) == 1) return nullptr;
            std::lock_guard lock(mutex);
            dropExhaustedJobs();
            for (Job* job : queue) {
                if (job->reservedWatchers > 0) {
                    --job->reservedWatchers;
                    return join(*job, wakes);
                }
            }
        }
    }

    // Runs the job's chunks and leaves it, counted as a watcher already, so
    // that the caller's next job finds this worker among the free watchers.
    void serve(Job& job, uint32_t& seen) {
        runChunks(job);
        seen = jobsQueued.load();
        registerWatcher();
        job.departed.fetch_add(1);  // the last touch: the job may be gone from here on
        helperLeft.notifyAll();
    }

    void workerLoop(std::stop_token stop, int32_t index) {
        // On the stack: an allocation that failed here would end the process.
        char name[32];
        std::snprintf(name, sizeof name, "Quillmoor worker %d", int(index + 1));
        platform::setCurrentThreadName(name);
        for (;;) {
            Job* job = nullptr;
            int32_t wakes = 0;
            {
                // A worker woken for a job that others have finished meanwhile
                // watches for the next one, which is likely to follow.
                std::unique_lock lock(mutex);
                bool woken = false;
                const bool awake = workAvailable.wait(lock, stop, [&] {
                    job = joinOpenJob(wakes);
                    return job != nullptr || std::exchange(woken, true);
                });
                if (!awake) return;
            }
            uint32_t seen = jobsQueued.load();
            if (!job) registerWatcher();
            for (;;) {
                if (job) {
                    wake(wakes);
                    serve(*job, seen);
                }
                wakes = 0;
                job = watchForJob(seen, stop, wakes);
                if (!job) break;
            }
        }
    }

    // --- callers

    // Waits for the helpers to depart: spinning, as they leave right after
    // their last chunk, else asleep.
    void awaitDepartures(Job& job, int32_t helpers) {
        if (spinWhile([&] { return job.departed.load() != helpers; })) return;
        std::unique_lock lock(mutex);
        helperLeft.wait(lock, [&] { return job.departed.load() == helpers; });
    }
};

WorkerPool::WorkerPool(int32_t requestedWorkers) : state_(std::make_unique<State>()) {
    const int32_t n = std::clamp(requestedWorkers, 0, kMaxWorkers);
    // Should a thread fail to start, the state's destructor stops and joins
    // those already running.
    state_->workers.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        state_->workers.emplace_back([s = state_.get(), i](std::stop_token stop) { s->workerLoop(stop, i); });
    }
}

WorkerPool::~WorkerPool() = default;

int32_t WorkerPool::workerCount() const { return int32_t(state_->workers.size()); }

void WorkerPool::parallelFor(int64_t count, int64_t grain, int32_t participants, ChunkFn fn, void* userData) {
    if (count <= 0) return;
    grain = std::max<int64_t>(grain, 1);
    const int64_t chunks = (count + grain - 1) / grain;
    const int32_t workers = workerCount();
    const int64_t helpers = std::min({int64_t(participants) - 1, int64_t(workers), chunks - 1});
    if (helpers <= 0) {
        fn(userData, 0, count);
        return;
    }

    Job job;
    job.fn = fn;
    job.userData = userData;
    job.count = count;
    job.grain = grain;
    job.chunks = chunks;
    job.maxHelpers = int32_t(helpers);

    // The watchers take seats in the lane without a lock; only the helpers
    // beyond them, or all of them when another caller holds the lane, go
    // through the queue.
    State& s = *state_;
    Job* noJob = nullptr;
    const bool inLane = s.laneJob.compare_exchange_strong(noJob, &job);
    const int32_t seats = inLane ? s.offerSeats(job.maxHelpers) : 0;
    const bool queued = seats < job.maxHelpers;
    int32_t wakes = 0;
    if (queued) {
        std::lock_guard lock(s.mutex);
        job.queueRoom = job.maxHelpers - seats;
        // Every watcher leaves the count through a seat, the free count or a
        // reservation, so those reserved here join this job or another.
        job.reservedWatchers = inLane ? 0 : s.reserveFree(job.queueRoom);
        job.wakesLeft = job.queueRoom - job.reservedWatchers;
        wakes = job.takeWakes();
        s.queue.push_back(&job);
        s.jobsQueued.fetch_add(1);
    }
    s.wake(wakes);

    runChunks(job);
    // Every chunk is taken: a watcher seated from here on would find nothing.
    const int32_t seated = inLane ? s.closeSeats() : 0;
    if (!spinWhile([&] { return job.doneChunks.load() < chunks; })) {
        job.callerSleeps.store(true);
        for (int64_t done = job.doneChunks.load(); done < chunks; done = job.doneChunks.load())
            platform::waitOnAddress(job.doneChunks, done);
    }

    // No helper may touch the job once this returns: take it out of the queue
    // so nobody new joins, then wait for those inside to leave, which they
    // do right after their last chunk.
    int32_t joined = 0;
    if (queued) {
        std::lock_guard lock(s.mutex);
        if (auto it = std::find(s.queue.begin(), s.queue.end(), &job); it != s.queue.end()) {
            s.releaseReservations(job);
            s.queue.erase(it);
        }
        joined = job.joined;
    }
    s.awaitDepartures(job, seated + joined);
    if (inLane) s.laneJob.store(nullptr);
}

}  // namespace quillmoor
