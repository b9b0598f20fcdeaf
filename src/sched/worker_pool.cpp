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

// One parallelFor call; lives on the caller's stack until the call returns.
struct Job {
    ChunkFn fn = nullptr;
    void* userData = nullptr;
    int64_t count = 0;
    int64_t grain = 1;
    int64_t chunks = 0;
    int32_t maxHelpers = 0;
    int32_t joined = 0;     // guarded by the pool mutex; never decreases
    int32_t wakesLeft = 0;  // guarded by the pool mutex: helper wake-ups not yet sent
    // Guarded by the pool mutex: watching workers counted on instead of a
    // wake-up that have not joined yet. Room for them is kept free.
    int32_t reservedWatchers = 0;
    // Helpers inside the job: raised under the pool mutex, lowered by the
    // helper as the last thing it does with the job.
    std::atomic<int32_t> active{0};
    std::atomic<int64_t> nextChunk{0};
    std::atomic<int64_t> doneChunks{0};
    std::atomic<bool> callerSleeps{false};  // the caller waits on doneChunks in the system

    // Called with the pool mutex held: the wake-ups its next participant sends.
    int32_t takeWakes() {
        const int32_t n = std::min(kWakeFanout, wakesLeft);
        wakesLeft -= n;
        return n;
    }
};

// Spins while pending() holds, for at most the watch time, yielding now and
// then to threads that wait for a processor; true when it ended.
template <typename Pending>
bool spinWhile(Pending&& pending) {
    const double end = platform::nowMicroseconds() + kWatchMicroseconds;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (!pending()) return true;
            __builtin_ia32_pause();
        }
        if (platform::nowMicroseconds() >= end) return !pending();
        std::this_thread::yield();
    }
}

// Takes chunks until none is left. The participant finishing the last chunk
// wakes the caller only if it went to sleep: a wake-up costs a system call.
// It is still counted in `active` then, so the job is alive.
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
    Mutex mutex;
    ConditionVariable workAvailable;
    ConditionVariable helperLeft;
    // Jobs that may still accept helpers, oldest first. It holds one job per
    // concurrent caller, so a vector serves; unlike a deque, whose blocks move
    // with the queue's ends, it stops allocating once it has grown.
    std::vector<Job*> queue;
    // Counts the jobs queued, for workers watching for the next one.
    std::atomic<uint32_t> jobsQueued{0};
    // Workers watching for the next job that no job has reserved yet. A
    // caller reserves them for its job and wakes sleepers only for the
    // helpers they leave; reserving rather than merely counting them keeps a
    // second caller from counting the same watchers, which would then all
    // join the older job and leave the newer one short of helpers. Raised by
    // a worker as it starts watching, lowered only under the mutex.
    std::atomic<int32_t> freeWatchers{0};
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

    // Called with the mutex held as a job leaves the queue: the watchers it
    // reserved and no longer needs are free for other jobs.
    void releaseReservations(Job& job) {
        freeWatchers.fetch_add(job.reservedWatchers);
        job.reservedWatchers = 0;
    }

    // Called with the mutex held by a worker that looks at the queue: drops
    // exhausted jobs and joins one that still has chunks. A worker back from
    // watching takes up a reservation if any job holds one (watchers are
    // interchangeable), else it gives up its place among the free watchers
    // and, like a woken worker, joins the first job with unreserved room.
    Job* takeJob(bool fromWatch) {
        Job* open = nullptr;
        for (auto it = queue.begin(); it != queue.end();) {
            Job* job = *it;
            if (job->nextChunk.load() >= job->chunks) {
                releaseReservations(*job);
                it = queue.erase(it);
                continue;
            }
            if (fromWatch && job->reservedWatchers > 0) {
                --job->reservedWatchers;
                return join(*job);
            }
            if (!open && job->joined + job->reservedWatchers < job->maxHelpers) open = job;
            ++it;
        }
        if (fromWatch) freeWatchers.fetch_sub(1);
        return open ? join(*open) : nullptr;
    }

    static Job* join(Job& job) {
        ++job.joined;
        job.active.fetch_add(1);
        return &job;
    }

    // Returns once a job was queued after `seen`, a stop was requested or
    // the watch is over. The worker stays counted as a watcher until it has
    // looked at the queue again under the mutex, so that a job that reserved
    // it is served.
    void watchForJob(uint32_t seen, const std::stop_token& stop) {
        freeWatchers.fetch_add(1);
        spinWhile([&] { return jobsQueued.load() == seen && !stop.stop_requested(); });
    }

    void workerLoop(std::stop_token stop, int32_t index) {
        // On the stack: an allocation that failed here would end the process.
        char name[32];
        std::snprintf(name, sizeof name, "Quillmoor worker %d", int(index + 1));
        platform::setCurrentThreadName(name);
        std::unique_lock lock(mutex);
        bool watched = false;  // counted as a watcher since the last look at the queue
        for (;;) {
            Job* job = nullptr;
            // A worker woken for a job that others have finished meanwhile
            // watches for the next one, which is likely to follow.
            bool woken = false;
            const bool awake = workAvailable.wait(lock, stop, [&] {
                job = takeJob(std::exchange(watched, false));
                return job != nullptr || std::exchange(woken, true);
            });
            if (!awake) return;
            if (!job) {
                const uint32_t seen = jobsQueued.load();
                lock.unlock();
                watchForJob(seen, stop);
                watched = true;
                lock.lock();
                continue;
            }
            const int32_t wakes = job->takeWakes();
            const uint32_t seen = jobsQueued.load();
            lock.unlock();
            wake(wakes);
            runChunks(*job);
            job->active.fetch_sub(1);  // the last touch: the job may be gone from here on
            helperLeft.notifyAll();
            watchForJob(seen, stop);
            watched = true;
            lock.lock();
        }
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

    State& s = *state_;
    int32_t wakes = 0;
    {
        std::lock_guard lock(s.mutex);
        s.queue.push_back(&job);
        s.jobsQueued.fetch_add(1);
        // Every watcher looks at the queue under the mutex before it sleeps,
        // so those reserved here join this job or another that holds a
        // reservation.
        job.reservedWatchers = std::min(job.maxHelpers, s.freeWatchers.load());
        s.freeWatchers.fetch_sub(job.reservedWatchers);
        job.wakesLeft = job.maxHelpers - job.reservedWatchers;
        wakes = job.takeWakes();
    }
    s.wake(wakes);

    runChunks(job);
    if (!spinWhile([&] { return job.doneChunks.load() < chunks; })) {
        job.callerSleeps.store(true);
        for (int64_t done = job.doneChunks.load(); done < chunks; done = job.doneChunks.load())
            platform::waitOnAddress(job.doneChunks, done);
    }

    // No helper may touch the job once this returns: take it out of the queue
    // so nobody new joins, then wait for those inside to leave, which they
    // do right after their last chunk.
    {
        std::lock_guard lock(s.mutex);
        if (auto it = std::find(s.queue.begin(), s.queue.end(), &job); it != s.queue.end()) {
            s.releaseReservations(job);
            s.queue.erase(it);
        }
    }
    if (spinWhile([&] { return job.active.load() != 0; })) return;
    std::unique_lock lock(s.mutex);
    s.helperLeft.wait(lock, [&] { return job.active.load() == 0; });
}

}  // namespace quillmoor
