/*
 * Builds buffers of processor records as the Windows queries return them and checks the topology
 * derived from them, along with the thread caps chosen from it. The helpers append entries to
 * relationRecords and cpuSetRecords, buildCpuTopology walks both, and describe turns the result
 * into the line for the reports. As the query results are plain data, hybrid, failed and damaged
 * answers can be tried on any computer. The last test reads the real machine and therefore checks
 * relations between the figures instead of fixed values.
 */
#include "cpu/cpu_topology.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/processor_records.h"

namespace quillmoor {
namespace {

namespace pr = processor_records;

// A desktop-like machine: 16 logical processors on 8 SMT cores of one package.
ProcessorQueryResults eightCoreMachine() {
    ProcessorQueryResults r;
    r.activeProcessors = 16;
    r.activeGroups = 1;
    r.hardwareConcurrency = 16;
    for (int i = 0; i < 8; ++i) {
        pr::appendCore(r.relationRecords, true, 0);
        pr::appendCache(r.relationRecords, 1, pr::kCacheData, 64, 32 * 1024);
        pr::appendCache(r.relationRecords, 1, pr::kCacheInstruction, 64, 64 * 1024);  // larger, but not data
        pr::appendCache(r.relationRecords, 2, pr::kCacheUnified, 64, 1024 * 1024);
    }
    // The extra 1023 bytes must vanish in the conversion to whole kilobytes: 32768, not 32769.
    pr::appendCache(r.relationRecords, 3, pr::kCacheUnified, 64, 32 * 1024 * 1024 + 1023);
    pr::appendRecord(r.relationRecords, pr::kProcessorPackage, pr::kCoreRecordBytes);
    pr::appendRecord(r.relationRecords, pr::kGroup, pr::kNodeRecordBytes);  // ignored
    pr::appendRecord(r.relationRecords, pr::kNumaNode, pr::kNodeRecordBytes);
    // The last two of the 16 entries, 14 and 15, are marked as parked.
    for (int i = 0; i < 16; ++i) pr::appendCpuSet(r.cpuSetRecords, i >= 14);
    return r;
}

TEST(CpuTopology, WalksEveryRelation) {
    const CpuTopology t = buildCpuTopology(eightCoreMachine());
    EXPECT_EQ(t.logicalProcessors, 16);
    EXPECT_EQ(t.physicalCores, 8);
    // With a single efficiency class there is no slower kind of core, so the 8 cores count as
    // performance cores.
    EXPECT_EQ(t.performanceCores, 8);
    EXPECT_EQ(t.efficiencyCores, 0);
    EXPECT_FALSE(t.hybrid);
    EXPECT_TRUE(t.smt);
    EXPECT_EQ(t.packages, 1);
    EXPECT_EQ(t.numaNodes, 1);
    EXPECT_EQ(t.processorGroups, 1);
    EXPECT_EQ(t.l1dKB, 32);
    EXPECT_EQ(t.l2KB, 1024);
    EXPECT_EQ(t.l3KB, 32768);
    EXPECT_EQ(t.cacheLineBytes, 64);
    EXPECT_EQ(t.cpuSets, 16);
    EXPECT_EQ(t.parkedCpuSets, 2);
    EXPECT_EQ(describe(t),
              L"16 logical processors, 8 physical cores, SMT on, 1 package(s), 1 NUMA node(s), 1 processor group(s); "
              L"L1d 32 KB, L2 1024 KB, L3 32768 KB, line 64 B; CPU sets 16 (2 parked); "
              L"std::thread::hardware_concurrency 16");
}

TEST(CpuTopology, HybridCoresByHighestEfficiencyClass) {
    ProcessorQueryResults r;
    r.activeProcessors = 20;
    r.activeGroups = 1;
    r.hardwareConcurrency = 20;
    // Class 1 is the highest one present, so these six are the performance cores and the eight of
    // class 0 the efficiency cores. With SMT on the first six, 6 x 2 + 8 gives the 20 logical
    // processors.
    for (int i = 0; i < 6; ++i) pr::appendCore(r.relationRecords, true, 1);
    for (int i = 0; i < 8; ++i) pr::appendCore(r.relationRecords, false, 0);
    pr::appendCache(r.relationRecords, 1, pr::kCacheUnified, 128, 48 * 1024);  // unified counts as data
    pr::appendCache(r.relationRecords, 2, pr::kCacheUnified, 0, 2048 * 1024);  // no line size: keeps the last
    pr::appendCache(r.relationRecords, 3, pr::kCacheUnified, 64, 24576 * 1024);
    pr::appendRecord(r.relationRecords, pr::kProcessorPackage, pr::kCoreRecordBytes);
    pr::appendRecord(r.relationRecords, pr::kNumaNode, pr::kNodeRecordBytes);
    for (int i = 0; i < 20; ++i) pr::appendCpuSet(r.cpuSetRecords, false);
    const CpuTopology t = buildCpuTopology(r);
    EXPECT_EQ(t.physicalCores, 14);
    EXPECT_EQ(t.performanceCores, 6);
    EXPECT_EQ(t.efficiencyCores, 8);
    EXPECT_TRUE(t.hybrid);
    // Neither the 0 of the L2 record nor the 128 of L1 may come through; the 64 is the size given
    // with L3.
    EXPECT_EQ(t.cacheLineBytes, 64);
    EXPECT_EQ(describe(t),
              L"20 logical processors, 14 physical cores (6 performance + 8 efficiency), SMT on, 1 package(s), "
              L"1 NUMA node(s), 1 processor group(s); L1d 48 KB, L2 2048 KB, L3 24576 KB, line 64 B; "
              L"CPU sets 20 (0 parked); std::thread::hardware_concurrency 20");
}

TEST(CpuTopology, FailedQueriesGiveAConsistentSingleNodeMachine) {
    struct Case {
        int32_t active, concurrency;
        int32_t logical, cores;
    };
    // The active count goes before the concurrency figure: 1 and 4 give 1 logical processor. When
    // it is 0, the concurrency stands in for the logical processors but not for the cores, so 0
    // and 4 give 4 and 1. With both at 0 the result is still one of each.
    for (const Case c : {Case{6, 6, 6, 6}, Case{1, 4, 1, 1}, Case{0, 4, 4, 1}, Case{0, 0, 1, 1}}) {
        ProcessorQueryResults r;
        r.activeProcessors = c.active;
        r.hardwareConcurrency = c.concurrency;
        const CpuTopology t = buildCpuTopology(r);
        EXPECT_EQ(t.logicalProcessors, c.logical) << c.active << "/" << c.concurrency;
        EXPECT_EQ(t.physicalCores, c.cores);
        EXPECT_EQ(t.performanceCores, c.cores);
        EXPECT_FALSE(t.hybrid || t.smt);
        EXPECT_EQ(t.packages, 1);
        EXPECT_EQ(t.numaNodes, 1);
        EXPECT_EQ(t.processorGroups, 1);
        EXPECT_EQ(t.l1dKB + t.l2KB + t.l3KB, 0);
        EXPECT_EQ(t.cacheLineBytes, 64);
        EXPECT_EQ(t.cpuSets, 0);
    }
}

TEST(CpuTopology, MalformedRecordsEndTheWalk) {
    ProcessorQueryResults r = eightCoreMachine();
    std::vector<uint8_t> relations;
    pr::appendCore(relations, false, 0);
    pr::appendCore(relations, false, 0);
    // Overwrites the size field of the second record. The walk has to stop there, so the sound
    // third record is not counted either and one core is left.
    pr::write<uint32_t>(relations, pr::kCoreRecordBytes + pr::kSizeOffset, 0);  // would never advance
    pr::appendCore(relations, false, 0);
    r.relationRecords = relations;
    // One byte less leaves the last of the 16 entries incomplete, and 15 are counted.
    r.cpuSetRecords.resize(r.cpuSetRecords.size() - 1);  // last entry cut short
    const CpuTopology t = buildCpuTopology(r);
    EXPECT_EQ(t.physicalCores, 1);
    EXPECT_EQ(t.cpuSets, 15);
}

TEST(CpuTopology, ProfileThreadCaps) {
    CpuTopology t;
    t.logicalProcessors = 16;
    t.performanceCores = 3;
    struct Case {
        int32_t profile, manual, cap;
    };
    // The manual number matters for profile 4 alone, where it is held between 1 and the 16 logical
    // processors: 64 gives 16, and 0 and -7 give 1. Profile 0 takes the 3 performance cores and
    // profile 3 the logical processors. Profile 1 and the unknown numbers 5 and -1 give one
    // thread.
    const Case cases[] = {
        {0, 4, 3},   {1, 4, 1},  {2, 4, 2},   {3, 4, 16}, {4, 0, 1},
        {4, 64, 16}, {4, 5, 5},  {4, -7, 1},  {5, 4, 1},  {-1, 4, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profileThreadCap(t, c.profile, c.manual), c.cap) << c.profile << " " << c.manual;
    }
    t.performanceCores = 1;
    EXPECT_EQ(profileThreadCap(t, 2, 4), 2);  // Balanced: at least 2
    t.performanceCores = 12;
    // Half of the 12 performance cores; with one core the lower limit of 2 took over.
    EXPECT_EQ(profileThreadCap(t, 2, 4), 6);
    t.logicalProcessors = 0;
    t.performanceCores = 0;
    // Even an empty topology must leave one thread to work with, also for a manual 64, whose upper
    // limit would otherwise be 0.
    EXPECT_EQ(profileThreadCap(t, 0, 4), 1);
    EXPECT_EQ(profileThreadCap(t, 3, 4), 1);
    EXPECT_EQ(profileThreadCap(t, 4, 64), 1);
}

TEST(CpuTopology, ThisMachineIsDescribedConsistently) {
    const CpuTopology& t = cpuTopology();
    EXPECT_EQ(&t, &cpuTopology());
    EXPECT_GE(t.logicalProcessors, 1);
    EXPECT_GE(t.physicalCores, 1);
    EXPECT_LE(t.physicalCores, t.logicalProcessors);
    // Holds on hybrid and plain machines alike, since cores without a slower class beside them
    // count as performance cores.
    EXPECT_EQ(t.performanceCores + t.efficiencyCores, t.physicalCores);
    EXPECT_GE(t.packages, 1);
    // The short form takes the topology of this machine; profile 3 then allows its logical
    // processors.
    EXPECT_EQ(profileThreadCap(3, 1), t.logicalProcessors);
}

}  // namespace
}  // namespace quillmoor
