#pragma once
// Work in phases on one fork of the worker pool. Every participant goes
// through the phases in order, taking chunks of each from a counter; a phase
// begins for a participant once every chunk of the phase before is done, so a
// chunk may decide the chunk counts of the phases after its own. A participant
// that joins late starts at the phase under way, and the caller alone can do
// everything: one fork per job instead of one per phase.
#include <cstdint>
#include <limits>
#include <span>

namespace quillmoor {

class WorkerPool;

struct Phase {
    // Processes one chunk; `participant` (0 .. participants - 1 of runPhases)
    // is the same for all chunks a thread takes in one run. Must not throw.
    void (*run)(void* context, int64_t chunk, int32_t participant) = nullptr;
    int64_t chunks = 0;
    // Only participants below this index (at least 1) take the phase's
    // chunks; the others wait for its end, or leave once no later phase
    // wants them. Fixed before runPhases, unlike the chunk count.
    int32_t participants = std::numeric_limits<int32_t>::max();
};

// The most phases one run takes.
constexpr size_t kMaxPhases = 8;

// Runs the phases in order with at most `participants` threads, the caller
// included, and returns when every chunk of every phase is done. A chunk
// count is read when its phase begins, after every chunk before it is done.
void runPhases(WorkerPool& pool, int32_t participants, std::span<Phase> phases, void* context);

}  // namespace quillmoor
