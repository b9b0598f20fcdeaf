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
// The power source at this moment already counts (followPowerStatus).
SchedulerRun createScheduler(const Settings& settings);

// How often a running saver or watch window asks for the power source again:
// WM_POWERBROADCAST announces a change too, but not under every system (Wine
// never sends it).
inline constexpr uint32_t powerCheckMs = 10000;

// Hands the power source to the run's scheduler; when that changes the plan,
// logs "<subsystem>: <power source>; plans as <profile>".
void followPowerStatus(const SchedulerRun& run, const wchar_t* subsystem);

}  // namespace quillmoor
