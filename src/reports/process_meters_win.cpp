/*
 * Two independent meters ask Windows about the current process on each call, keep no state, and
 * report a failed query as 0.
 */
#include "reports/process_meters.h"

#include <windows.h>
#include <psapi.h>

namespace quillmoor {

double processCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    const auto seconds = [](const FILETIME& t) {
        // FILETIME counts 100 ns units in two 32-bit halves: high 1, low 0 gives 4294967296 units,
        // about 429.5 s.
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

int64_t processPrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof counters))
        return 0;
    return int64_t(counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage);
}

}  // namespace quillmoor
