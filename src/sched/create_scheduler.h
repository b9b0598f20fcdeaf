#pragma once
// Windows only: the run's pool and its calibrated scheduler, sized by the
// processor topology and the performance profile.
#include <memory>

#include "sched/scheduler.h"
#include "settings/settings.h"

namespace quillmoor {

// The pool outlives the scheduler, which borrows it.
struct SchedulerRun {
    std::unique_ptr<WorkerPool> pool;
    std::unique_ptr<Scheduler> scheduler;

    SchedulerRun();
    SchedulerRun(SchedulerRun&&) noexcept;
    SchedulerRun& operator=(SchedulerRun&&) noexcept;
    ~SchedulerRun();
};

// Never throws: when the pool cannot start, both are null and the engines run alone.
SchedulerRun createScheduler(const Settings& settings);

}  // namespace quillmoor
