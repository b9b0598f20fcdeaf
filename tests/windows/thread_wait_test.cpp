#include "frontends/thread_wait.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmoor {
namespace {

constexpr UINT keepMessage = WM_APP + 1;

DWORD WINAPI sleepFor(void* ms) {
    Sleep(DWORD(reinterpret_cast<uintptr_t>(ms)));
    return 0;
}

class Threads {
public:
    // One thread per duration, in ms.
    explicit Threads(const std::vector<DWORD>& durations) {
        for (DWORD ms : durations)
            handles_.push_back(CreateThread(nullptr, 0, sleepFor, reinterpret_cast<void*>(uintptr_t(ms)), 0, nullptr));
    }
    ~Threads() {
        for (HANDLE h : handles_) {
            WaitForSingleObject(h, INFINITE);
            CloseHandle(h);
        }
    }
    const std::vector<HANDLE>& handles() const { return handles_; }
    bool allEnded() const {
        for (HANDLE h : handles_)
            if (WaitForSingleObject(h, 0) != WAIT_OBJECT_0) return false;
        return true;
    }

private:
    std::vector<HANDLE> handles_;
};

// More threads than one system wait takes, ending in an order unlike their
// place in the list: the waiting ends only when the last has.
TEST(ThreadWait, WaitsForMoreThreadsThanOneWaitTakes) {
    std::vector<DWORD> durations;
    for (int i = 0; i < 150; ++i) durations.push_back(DWORD(((i * 37) % 150) * 2));
    Threads threads(durations);
    const ThreadWaitResult result = waitForThreadsDispatching(threads.handles(), 5000, keepMessage);
    EXPECT_TRUE(result.allEnded);
    EXPECT_TRUE(threads.allEnded());
    EXPECT_FALSE(result.quitCode);
    EXPECT_FALSE(result.keptMessage);
}

TEST(ThreadWait, GivesUpAtTheLimit) {
    Threads threads({10, 1500});
    const ULONGLONG start = GetTickCount64();
    const ThreadWaitResult result = waitForThreadsDispatching(threads.handles(), 300, keepMessage);
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_FALSE(result.allEnded);
    EXPECT_GE(waited, 290u);
    EXPECT_LT(waited, 5000u);  // against a hang; allEnded shows it did not wait for the slow thread
}

TEST(ThreadWait, NoThreadsEndAtOnce) {
    EXPECT_TRUE(waitForThreadsDispatching({}, 0, keepMessage).allEnded);
}

// Messages that the main loop must still see are handed back, also those
// queued before the wait began; others are taken from the queue.
TEST(ThreadWait, KeepsTheQuitAndTheGivenMessage) {
    Threads threads({400});
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + 7, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), keepMessage, 0, 0);
    PostQuitMessage(3);
    const ThreadWaitResult result = waitForThreadsDispatching(threads.handles(), 5000, keepMessage);
    EXPECT_TRUE(result.allEnded);
    ASSERT_TRUE(result.quitCode);
    EXPECT_EQ(*result.quitCode, 3);
    EXPECT_TRUE(result.keptMessage);
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << message.message;
}

// A render thread may send its window a message and wait for the answer (a
// swap chain does) before it sees the stop: the wait answers it, or both
// threads would wait on each other until the limit.
TEST(ThreadWait, AnswersMessagesTheThreadsSendToItsWindows) {
    const HWND window =
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) GTEST_SKIP() << "needs a display";
    const HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* w) -> DWORD {
            SendMessageW(static_cast<HWND>(w), WM_NULL, 0, 0);
            return 0;
        },
        window, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    const ThreadWaitResult result = waitForThreadsDispatching({thread}, 60000, keepMessage);
    EXPECT_TRUE(result.allEnded);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    DestroyWindow(window);
}

}  // namespace
}  // namespace quillmoor
