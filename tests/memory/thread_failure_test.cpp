// A worker thread that the system refuses to create: the pool's constructor
// throws std::system_error after stopping the workers it had started, so
// the caller's failure boundary sees an exception instead of a hang or a leak.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "sched/worker_pool.h"

namespace {

// Thread creations still allowed; negative: no limit.
std::atomic<int> threadsAllowed{-1};
std::atomic<int> threadsRefused{0};

}  // namespace

// Takes the place of the C library's function for the whole test program and
// refuses, as the system does when it is out of threads or memory.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    int allowed = threadsAllowed.load();
    while (allowed >= 0) {
        if (allowed == 0) {
            ++threadsRefused;
            return EAGAIN;
        }
        if (threadsAllowed.compare_exchange_weak(allowed, allowed - 1)) break;
    }
    return next(thread, attributes, start, argument);
}

namespace quillmoor {
namespace {

TEST(WorkerPoolStart, AThreadThatCannotBeCreatedThrowsAfterStoppingTheOthers) {
    for (int started = 0; started < 4; ++started) {
        threadsAllowed = started;
        threadsRefused = 0;
        EXPECT_THROW(WorkerPool pool(4), std::system_error) << started << " workers started";
        threadsAllowed = -1;
        EXPECT_EQ(threadsRefused.load(), 1);
    }
    // Nothing of the failed starts stays behind: a new pool runs normally.
    WorkerPool pool(4);
    std::atomic<int64_t> sum{0};
    pool.parallelFor(1000, 10, 5, [](void* data, int64_t first, int64_t end) {
        for (int64_t i = first; i < end; ++i) *static_cast<std::atomic<int64_t>*>(data) += i;
    }, &sum);
    EXPECT_EQ(sum.load(), 499500);
}

}  // namespace
}  // namespace quillmoor
