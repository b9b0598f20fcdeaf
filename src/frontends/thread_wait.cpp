#include "frontends/thread_wait.h"

#include <algorithm>
#include <utility>

#include "common/diagnostic_log.h"

namespace quillmoor {

namespace {

void dispatchPending(ThreadWaitResult& result, UINT keepMessage) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            result.quitCode = int(message.wParam);
        } else if (!message.hwnd && message.message == keepMessage) {
            result.keptMessage = true;
        } else {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

}  // namespace

ThreadWaitResult waitForThreadsDispatching(std::vector<HANDLE> threads, DWORD limitMs, UINT keepMessage) {
    ThreadWaitResult result;
    const ULONGLONG start = GetTickCount64();
    // One slot of the wait belongs to the message queue.
    constexpr size_t groupSize = MAXIMUM_WAIT_OBJECTS - 1;
    while (!threads.empty()) {
        const ULONGLONG elapsed = GetTickCount64() - start;
        if (elapsed >= limitMs) return result;
        const DWORD count = DWORD(std::min(threads.size(), groupSize));
        // Input-available also wakes for messages that were already queued.
        const DWORD woken = MsgWaitForMultipleObjectsEx(count, threads.data(), DWORD(limitMs - elapsed), QS_ALLINPUT,
                                                        MWMO_INPUTAVAILABLE);
        if (woken < WAIT_OBJECT_0 + count) {
            threads.erase(threads.begin() + (woken - WAIT_OBJECT_0));
        } else if (woken == WAIT_OBJECT_0 + count) {
            dispatchPending(result, keepMessage);
        } else if (woken == WAIT_FAILED) {
            Sleep(10);  // no spin until the limit says what to do
        }
    }
    result.allEnded = true;
    return result;
}

ThreadWaitResult awaitRenderThreads(std::vector<HANDLE> threads, const RenderThreadsOwner& owner) {
    const ThreadWaitResult waited = waitForThreadsDispatching(std::move(threads), renderStopLimitMs, owner.keepMessage);
    if (!waited.allEnded) {
        logLine(L"%s: render threads did not stop within 5 s; exiting", owner.mode);
        // Not ExitProcess: library detach code could wait for a lock that a
        // thread still running holds (a graphics driver's, likely), and the
        // process would never end.
        TerminateProcess(GetCurrentProcess(), owner.exitCode);
    }
    return waited;
}

}  // namespace quillmoor
