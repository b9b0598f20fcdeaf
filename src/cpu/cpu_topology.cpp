/*
 * Builds the description of the machine's processors and derives thread limits from it.
 * cpuTopology gathers the system's answers once and hands them to buildCpuTopology, which walks
 * two buffers of variable-length records, counts what it finds and then replaces missing counts
 * with usable ones. Since buildCpuTopology makes no system calls itself, it can be run on made-up
 * query results. describe and profileThreadCap only read the finished record.
 */
#include "cpu/cpu_topology.h"

#include <algorithm>
#include <thread>

#include "common/platform.h"
#include "common/processor_records.h"

namespace quillmoor {

namespace {

namespace pr = processor_records;

// Applies one relation record; the efficiency class of each core is collected
// so the performance cores can be told apart once all are known.
void applyRelation(const uint8_t* record, CpuTopology& t, std::vector<uint8_t>& coreClasses) {
    switch (pr::read<uint32_t>(record + pr::kRelationshipOffset)) {
        case pr::kProcessorCore:
            // One entry per core record, so the vector's length later serves as the physical core
            // count.
            coreClasses.push_back(record[pr::kCoreEfficiencyClassOffset]);
            if (record[pr::kCoreFlagsOffset] & pr::kCoreSmtFlag) t.smt = true;
            break;
        case pr::kNumaNode:
            ++t.numaNodes;
            break;
        case pr::kCache: {
            const auto line = pr::read<uint16_t>(record + pr::kCacheLineSizeOffset);
            // A reported size of zero keeps the earlier value, at first the default of 64.
            if (line != 0) t.cacheLineBytes = line;
            // Bytes to KB: 49152 becomes 48. The levels below keep the largest single cache, not a
            // sum, so cores with 48 KB and 32 KB of L1 data cache give 48.
            const auto kb = int32_t(pr::read<uint32_t>(record + pr::kCacheSizeOffset) / 1024);
            const auto type = pr::read<uint32_t>(record + pr::kCacheTypeOffset);
            switch (record[pr::kCacheLevelOffset]) {
                case 1:
                    // Level 1 also has instruction caches, which must not count as data cache.
                    if (type == pr::kCacheUnified || type == pr::kCacheData) t.l1dKB = std::max(t.l1dKB, kb);
                    break;
                case 2:
                    t.l2KB = std::max(t.l2KB, kb);
                    break;
                case 3:
                    t.l3KB = std::max(t.l3KB, kb);
                    break;
            }
            break;
        }
        case pr::kProcessorPackage:
            ++t.packages;
            break;
        default:
            break;
    }
}

// Visits each variable-length record. A record too short to hold its header
// or reaching past the buffer ends the walk rather than being read.
template <typename Visit>
void walkRecords(const std::vector<uint8_t>& buffer, size_t sizeOffset, size_t minimumSize, Visit visit) {
    for (size_t at = 0; at + minimumSize <= buffer.size();) {
        const auto size = pr::read<uint32_t>(buffer.data() + at + sizeOffset);
        // The minimum size also guarantees progress, as a size of 0 would loop forever. In a
        // 100-byte buffer, a record at 48 claiming 60 bytes ends the walk, because only 52 remain.
        if (size < minimumSize || size > buffer.size() - at) return;
        visit(buffer.data() + at);
        at += size;
    }
}

}  // namespace

CpuTopology buildCpuTopology(const ProcessorQueryResults& results) {
    CpuTopology t;
    t.logicalProcessors = results.activeProcessors;
    t.processorGroups = results.activeGroups;
    t.hardwareConcurrency = results.hardwareConcurrency;

    std::vector<uint8_t> coreClasses;
    // The largest field read is a cache record's Type, 4 bytes at offset 16.
    walkRecords(results.relationRecords, pr::kSizeOffset, pr::kCacheTypeOffset + 4,
                [&](const uint8_t* record) { applyRelation(record, t, coreClasses); });
    t.physicalCores = int32_t(coreClasses.size());
    // The highest class present marks the performance cores. Classes 1, 1, 0, 0, 0, 0 give 2
    // performance and 4 efficiency cores, hence a hybrid; if all classes are equal, every core
    // counts as a performance core.
    const uint8_t highest = coreClasses.empty() ? 0 : *std::max_element(coreClasses.begin(), coreClasses.end());
    t.performanceCores = int32_t(std::count(coreClasses.begin(), coreClasses.end(), highest));
    t.efficiencyCores = t.physicalCores - t.performanceCores;
    t.hybrid = t.efficiencyCores > 0;

    // The minimum size reaches through the flags byte, the last field this visitor reads.
    walkRecords(results.cpuSetRecords, pr::kCpuSetSizeOffset, pr::kCpuSetFlagsOffset + 1, [&](const uint8_t* entry) {
        if (pr::read<uint32_t>(entry + pr::kCpuSetTypeOffset) != pr::kCpuSetInformation) return;
        ++t.cpuSets;
        if (entry[pr::kCpuSetFlagsOffset] & pr::kCpuSetParkedFlag) ++t.parkedCpuSets;
    });

    // Without core records, 8 active logical processors count as 8 physical cores, and the next
    // line makes them all performance cores.
    if (t.physicalCores == 0) t.physicalCores = t.logicalProcessors >= 2 ? t.logicalProcessors : 1;
    if (t.performanceCores == 0) t.performanceCores = t.physicalCores;
    if (t.logicalProcessors <= 0) t.logicalProcessors = t.hardwareConcurrency >= 2 ? t.hardwareConcurrency : 1;
    // A machine has at least one of each, even if the query reported none.
    t.packages = std::max(t.packages, 1);
    t.numaNodes = std::max(t.numaNodes, 1);
    t.processorGroups = std::max(t.processorGroups, 1);
    return t;
}

const CpuTopology& cpuTopology() {
    // The static's initialiser runs once, so processors added or parked later do not change the
    // record.
    static const CpuTopology topology = [] {
        ProcessorQueryResults results;
        results.activeProcessors = platform::activeProcessorCount();
        results.activeGroups = platform::activeProcessorGroupCount();
        // The standard lets this return 0 when the number is unknown.
        results.hardwareConcurrency = int32_t(std::thread::hardware_concurrency());
        results.relationRecords = platform::logicalProcessorRecords();
        results.cpuSetRecords = platform::cpuSetRecords();
        return buildCpuTopology(results);
    }();
    return topology;
}

std::wstring describe(const CpuTopology& t) {
    using std::to_wstring;
    std::wstring text = to_wstring(t.logicalProcessors) + L" logical processors, " + to_wstring(t.physicalCores) +
                        L" physical cores";
    if (t.hybrid) {
        text += L" (" + to_wstring(t.performanceCores) + L" performance + " + to_wstring(t.efficiencyCores) +
                L" efficiency)";
    }
    text += L", SMT ";
    text += t.smt ? L"on" : L"off";
    text += L", " + to_wstring(t.packages) + L" package(s), " + to_wstring(t.numaNodes) + L" NUMA node(s), " +
            to_wstring(t.processorGroups) + L" processor group(s); L1d " + to_wstring(t.l1dKB) + L" KB, L2 " +
            to_wstring(t.l2KB) + L" KB, L3 " + to_wstring(t.l3KB) + L" KB, line " + to_wstring(t.cacheLineBytes) +
            L" B; CPU sets " + to_wstring(t.cpuSets) + L" (" + to_wstring(t.parkedCpuSets) +
            L" parked); std::thread::hardware_concurrency " + to_wstring(t.hardwareConcurrency);
    return text;
}

// With 8 performance cores and 16 logical processors, profiles 0 to 3 give 8, 1, 4 and 16. Manual
// is held between 1 and 16, so 0 becomes 1 and 40 becomes 16. An unknown profile gets one thread.
// The inner max keeps clamp's upper bound from dropping below its lower one, which would be
// undefined.
int32_t profileThreadCap(const CpuTopology& t, int32_t performanceProfile, int32_t manualWorkers) {
    switch (performanceProfile) {
        case 0: return std::max(1, t.performanceCores);                                // Automatic
        case 1: return 1;                                                              // Low Power
        case 2: return std::max(2, t.performanceCores / 2);                            // Balanced
        case 3: return std::max(1, t.logicalProcessors);                               // Maximum Performance
        case 4: return std::clamp(manualWorkers, 1, std::max(1, t.logicalProcessors));  // Manual
        default: return 1;
    }
}

int32_t profileThreadCap(int32_t performanceProfile, int32_t manualWorkers) {
    return profileThreadCap(cpuTopology(), performanceProfile, manualWorkers);
}

}  // namespace quillmoor
