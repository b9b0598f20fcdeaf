#pragma once
// Waiting for threads to end while the calling UI thread keeps dispatching
// its messages, with a time limit.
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

}  // namespace quillmoor
