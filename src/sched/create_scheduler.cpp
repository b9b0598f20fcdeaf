#include "sched/create_scheduler.h"

#include <exception>

#include "common/diagnostic_log.h"
#include "common/text_files.h"
#include "cpu/cpu_topology.h"
#include "sched/power_plan.h"
#include "sched/worker_pool.h"

namespace quillmoor {

// Out of line, where WorkerPool is a complete type.
SchedulerRun::SchedulerRun() = default;
SchedulerRun::SchedulerRun(SchedulerRun&&) noexcept = default;
SchedulerRun& SchedulerRun::operator=(SchedulerRun&&) noexcept = default;
SchedulerRun::~SchedulerRun() = default;

SchedulerRun createScheduler(const Settings& settings) {
    // A pool that cannot start (no thread, no memory) costs speed, not the picture:
    // without a scheduler every engine runs on its own render thread.
    try {
        const int32_t cap = profileThreadCap(cpuTopology(), settings.PerformanceProfile, settings.ManualWorkers);
        SchedulerRun run;
        run.pool = std::make_unique<WorkerPool>(cap - 1);
        run.scheduler =
            std::make_unique<Scheduler>(settings.PerformanceProfile, settings.ManualWorkers, cap, run.pool.get());
        run.scheduler->calibrate(settings.BeeKernel, settings.ExpandKernel);
        logLine(L"scheduler: %s", run.scheduler->description().c_str());
        followPowerStatus(run, L"scheduler");
        return run;
    } catch (const std::exception& error) {
        logLine(L"scheduler: no worker pool (%s); each swarm runs on one thread", utf8ToWide(error.what()).c_str());
        return {};
    }
}

void followPowerStatus(const SchedulerRun& run, const wchar_t* subsystem) {
    if (!run.scheduler) return;
    const platform::PowerStatus power = platform::powerStatus();
    if (!run.scheduler->setPowerStatus(power)) return;
    logLine(L"%s: %s; plans as %S", subsystem, powerSourceText(power).c_str(),
            profileName(run.scheduler->planningProfile()));
}

}  // namespace quillmoor
