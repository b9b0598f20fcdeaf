#pragma once
// A mutex and a condition variable built on the platform's address waits.
// Uncontended they are one atomic operation; contended they sleep on the word
// itself. The worker pool's fork/join path is a few microseconds long, and the
// standard types of the Windows build wait on kernel objects instead.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>

#include "common/platform.h"

namespace quillmoor {

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() {
        uint32_t expected = kFree;
        if (!state_.compare_exchange_strong(expected, kLocked, std::memory_order_acquire)) lockContended();
    }
    void unlock() {
        if (state_.exchange(kFree, std::memory_order_release) == kSleepers) platform::wakeOneOnAddress(state_);
    }

private:
    static constexpr uint32_t kFree = 0, kLocked = 1, kSleepers = 2;
    // Critical sections here are a few hundred nanoseconds, but a dozen
    // workers joining one job queue for the lock at once. Waiting through
    // such a queue saves a sleep and the wake-up that the unlocker then pays,
    // tens of microseconds in a virtual machine: first spinning, then
    // yielding, in case the holder waits for a processor.
    static constexpr int kSpins = 100;
    static constexpr int kYields = 50;

    bool tryLock() {
        uint32_t expected = kFree;
        return state_.load(std::memory_order_relaxed) == kFree &&
               state_.compare_exchange_weak(expected, kLocked, std::memory_order_acquire);
    }

    void lockContended() {
        for (int i = 0; i < kSpins; ++i) {
            __builtin_ia32_pause();
            if (tryLock()) return;
        }
        for (int i = 0; i < kYields; ++i) {
            std::this_thread::yield();
            if (tryLock()) return;
        }
        while (state_.exchange(kSleepers, std::memory_order_acquire) != kFree) platform::waitOnAddress(state_, kSleepers);
    }

    std::atomic<uint32_t> state_{kFree};
};

// Waiters hold a std::unique_lock<Mutex>; notifications need no lock.
class ConditionVariable {
public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    template <typename Predicate>
    void wait(std::unique_lock<Mutex>& lock, Predicate pred) {
        for (uint32_t seen = sequence_.load(); !pred(); seen = sequence_.load()) sleep(lock, seen);
    }

    // Like std::condition_variable_any: returns pred(), or false once a stop is
    // requested. Whoever requests the stop calls notifyAll afterwards; no stop
    // callback is registered, because its removal can block on the thread
    // running it, here while the lock is held.
    template <typename Predicate>
    bool wait(std::unique_lock<Mutex>& lock, std::stop_token stop, Predicate pred) {
        // The sequence is read before the checks, so a stop request or a
        // notification between them and the sleep makes the sleep return at once.
        for (uint32_t seen = sequence_.load();; seen = sequence_.load()) {
            if (pred()) return true;
            if (stop.stop_requested()) return false;
            sleep(lock, seen);
        }
    }

    void notifyOne() {
        sequence_.fetch_add(1);
        if (sleepers_.load() != 0) platform::wakeOneOnAddress(sequence_);
    }
    void notifyAll() {
        sequence_.fetch_add(1);
        if (sleepers_.load() != 0) platform::wakeAllOnAddress(sequence_);
    }

private:
    void sleep(std::unique_lock<Mutex>& lock, uint32_t seen) {
        sleepers_.fetch_add(1);
        lock.unlock();
        platform::waitOnAddress(sequence_, seen);
        sleepers_.fetch_sub(1);
        lock.lock();
    }

    std::atomic<uint32_t> sequence_{0};
    std::atomic<uint32_t> sleepers_{0};
};

}  // namespace quillmoor
