// The run's pool and scheduler on a machine without the memory for them: the
// front ends get a run without a pool (each swarm then runs on one thread),
// never an exception.
#include <gtest/gtest.h>

#include "allocation_limit.h"
#include "sched/create_scheduler.h"
#include "sched/worker_pool.h"
#include "settings/settings.h"

namespace quillmoor {
namespace {

TEST(SchedulerMemory, AnyFailedAllocationGivesARunWithoutAPool) {
    const Settings settings;  // Maximum Performance: a pool with a worker per processor
    int64_t failed = 0;
    for (int64_t n = 0; n < 400; ++n) {
        SchedulerRun run;
        {
            const test::AllocationLimit limit = test::AllocationLimit::number(n);
            EXPECT_NO_THROW(run = createScheduler(settings)) << "allocation " << n;
            if (test::refusedAllocations() == 0) break;  // past the last allocation
        }
        ++failed;
        EXPECT_EQ(run.pool == nullptr, run.scheduler == nullptr) << "allocation " << n;
    }
    EXPECT_GT(failed, 0);
    // Nothing of the failed starts stays behind.
    const SchedulerRun run = createScheduler(settings);
    ASSERT_NE(run.scheduler, nullptr);
    EXPECT_GT(run.scheduler->participantCap(), 0);
}

}  // namespace
}  // namespace quillmoor
