#pragma once
// Waiting for threads to end while the calling UI thread keeps dispatching
// its messages, with a time limit; and the one way a launch mode ends its
// render threads.
#include <windows.h>

#include <optional>
#include <vector>

namespace quillmoor {

struct ThreadWaitResult {
    bool allEnded = false;
    // Thread messages taken from the queue while waiting and not dispatched,
    // for the caller to post again: the quit code, and whether the given
    // keep-message arrived.
    std::optional<int> quitCode;
    bool keptMessage = false;
};

// Waits until every thread has ended or limitMs have passed. Any number of
// threads: the system wait takes fewer handles, so they are waited for in groups.
ThreadWaitResult waitForThreadsDispatching(std::vector<HANDLE> threads, DWORD limitMs, UINT keepMessage);

// How long a launch mode gives its render threads to end.
inline constexpr DWORD renderStopLimitMs = 5000;

// The launch mode whose render threads end: its log prefix, the exit code of
// a process ended because they did not, and the thread message its loop must
// still see (0: none).
struct RenderThreadsOwner {
    const wchar_t* mode;
    UINT exitCode;
    UINT keepMessage = 0;
};

// Waits for render threads that were asked to stop, dispatching meanwhile (a
// render thread may send its window a message and wait for the answer). When
// one still runs after renderStopLimitMs, logs "<mode>: render threads did not
// stop within 5 s; exiting" and ends the process with the owner's exit code;
// otherwise returns what the wait took from the queue.
ThreadWaitResult awaitRenderThreads(std::vector<HANDLE> threads, const RenderThreadsOwner& owner);

// Asks every surface (pointers; null ones are skipped) to stop, then
// awaitRenderThreads for those whose render thread runs.
template <class SurfacePointers>
ThreadWaitResult stopRenderThreads(const SurfacePointers& surfaces, const RenderThreadsOwner& owner) {
    std::vector<HANDLE> threads;
    for (const auto& surface : surfaces) {
        if (!surface) continue;
        surface->requestStop();
        if (HANDLE thread = static_cast<HANDLE>(surface->threadHandle())) threads.push_back(thread);
    }
    return awaitRenderThreads(std::move(threads), owner);
}

}  // namespace quillmoor
