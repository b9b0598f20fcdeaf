#pragma once
// The machine's processors: cores and their efficiency classes, packages,
// NUMA nodes, caches and CPU sets, and the thread cap of each profile.
#include <cstdint>
#include <string>
#include <vector>

namespace quillmoor {

struct CpuTopology {
    int32_t logicalProcessors = 0;
    int32_t physicalCores = 0;
    int32_t packages = 0;
    int32_t numaNodes = 0;
    int32_t processorGroups = 0;
    int32_t performanceCores = 0;
    int32_t efficiencyCores = 0;
    bool hybrid = false;
    bool smt = false;
    int32_t cpuSets = 0;
    int32_t parkedCpuSets = 0;
    int32_t l1dKB = 0;
    int32_t l2KB = 0;
    int32_t l3KB = 0;
    int32_t cacheLineBytes = 64;
    int32_t hardwareConcurrency = 0;
};

// What the system queries returned; the record buffers are empty when a query failed.
struct ProcessorQueryResults {
    int32_t activeProcessors = 0;
    int32_t activeGroups = 0;
    int32_t hardwareConcurrency = 0;
    std::vector<uint8_t> relationRecords;  // layout of common/processor_records.h
    std::vector<uint8_t> cpuSetRecords;
};

// Builds the record from query results, filling in what the system did not report.
CpuTopology buildCpuTopology(const ProcessorQueryResults& results);

// The process-wide record, built on first use (thread-safe).
const CpuTopology& cpuTopology();

// One line, e.g. "16 logical processors, 8 physical cores, SMT on, 1 package(s), ...".
std::wstring describe(const CpuTopology& topology);

// Most threads, the caller included, that a PerformanceProfile may use.
int32_t profileThreadCap(const CpuTopology& topology, int32_t performanceProfile, int32_t manualWorkers);
int32_t profileThreadCap(int32_t performanceProfile, int32_t manualWorkers);

}  // namespace quillmoor
