#pragma once
// A fixed set of persistent worker threads that help the thread asking for
// work: parallelFor cuts an index range into chunks, the caller always takes
// part, and the call returns once every chunk is done and every helper has
// let go of the job.
#include <cstdint>
#include <memory>

namespace quillmoor {

// Processes items [first, end); must not throw.
using ChunkFn = void (*)(void* userData, int64_t first, int64_t end);

class WorkerPool {
public:
    explicit WorkerPool(int32_t requestedWorkers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int32_t workerCount() const;
    // Runs fn over 0 .. count - 1 with at most `participants` threads, the caller included.
    void parallelFor(int64_t count, int64_t grain, int32_t participants, ChunkFn fn, void* userData);

private:
    struct State;
    std::unique_ptr<State> state_;  // defined with the implementation
};

}  // namespace quillmoor
