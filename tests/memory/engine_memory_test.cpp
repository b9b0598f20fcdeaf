// Allocation failure in the engine: configure and the ticks may fail at
// every allocation they make; the exception reaches the caller, nothing
// leaks, and the engine configured again draws the frame of a fresh one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "allocation_limit.h"
#include "engine/engine.h"
#include "sched/worker_pool.h"

namespace quillmoor {
namespace {

using test::AllocationLimit;

constexpr int32_t width = 640, height = 480, ticks = 6;

std::vector<uint8_t> frameOf(const Engine& engine) {
    const Framebuffer& fb = engine.framebuffer();
    return {fb.pixels(), fb.pixels() + fb.size()};
}

Settings swarmSettings() {
    Settings s;
    s.Bees = 5000;
    s.Trail = 3;
    return s;
}

// Fails each allocation of configure and the ticks in turn.
void expectEveryAllocationMayFail(const Scheduler* scheduler) {
    const Settings settings = swarmSettings();
    Engine reference(scheduler);
    const int64_t before = test::allocationCount();
    reference.configure(settings, width, height, 96, false, 7);
    reference.runTicks(ticks);
    const int64_t allocations = test::allocationCount() - before;
    ASSERT_GT(allocations, 3);
    const std::vector<uint8_t> expected = frameOf(reference);

    for (int64_t k = 0; k < allocations; ++k) {
        Engine engine(scheduler);
        bool threw = false;
        {
            const AllocationLimit limit = AllocationLimit::number(k);
            try {
                engine.configure(settings, width, height, 96, false, 7);
                engine.runTicks(ticks);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            EXPECT_EQ(test::refusedAllocations(), 1) << "allocation " << k;
        }
        EXPECT_TRUE(threw) << "allocation " << k << " failed without an exception";
        engine.configure(settings, width, height, 96, false, 7);
        engine.runTicks(ticks);
        EXPECT_EQ(frameOf(engine), expected) << "after a failure at allocation " << k;
    }
}

TEST(EngineMemory, EveryAllocationWithoutSchedulerMayFail) { expectEveryAllocationMayFail(nullptr); }

TEST(EngineMemory, EveryAllocationWithThreadsMayFail) {
    WorkerPool pool(3);
    Scheduler scheduler(4, 4, 4, &pool);
    scheduler.calibrate(1, 0);
    expectEveryAllocationMayFail(&scheduler);
}

// A framebuffer that the machine cannot hold: configure throws and the
// engine stays empty instead of holding half a configuration.
TEST(EngineMemory, AnOversizedWorldThrowsBadAlloc) {
    Engine engine;
    const AllocationLimit limit = AllocationLimit::above(64 << 20);
    EXPECT_THROW(engine.configure(Settings{}, 16384, 16384, 96, false, 1), std::bad_alloc);
    EXPECT_EQ(test::largestRefusedAllocation(), size_t(16384) * 16384);
    EXPECT_EQ(engine.framebuffer().size(), 0);
}

}  // namespace
}  // namespace quillmoor
