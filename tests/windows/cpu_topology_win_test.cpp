// The record layouts against the system's own structures, and the real queries.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "common/platform.h"
#include "common/processor_records.h"
#include "cpu/cpu_topology.h"

namespace quillmoor {
namespace {

namespace pr = processor_records;
using Info = SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX;

// Where the union after Relationship and Size begins. The processor, cache, NUMA and group layouts
// all start there, so adding a member's offset within its own structure gives its place from the
// start of the record.
constexpr size_t kUnion = offsetof(Info, Processor);
// These checks run at compile time: a constant in processor_records that disagrees with the system
// headers stops the build instead of surfacing later as wrong counts.
static_assert(offsetof(Info, Relationship) == pr::kRelationshipOffset);
static_assert(offsetof(Info, Size) == pr::kSizeOffset);
static_assert(kUnion == pr::kHeaderBytes);
static_assert(kUnion + offsetof(PROCESSOR_RELATIONSHIP, Flags) == pr::kCoreFlagsOffset);
// EfficiencyClass is the byte after Flags; the MinGW headers still call it Reserved[0].
static_assert(kUnion + offsetof(PROCESSOR_RELATIONSHIP, Reserved) == pr::kCoreEfficiencyClassOffset);
static_assert(kUnion + offsetof(CACHE_RELATIONSHIP, Level) == pr::kCacheLevelOffset);
static_assert(kUnion + offsetof(CACHE_RELATIONSHIP, LineSize) == pr::kCacheLineSizeOffset);
static_assert(kUnion + offsetof(CACHE_RELATIONSHIP, CacheSize) == pr::kCacheSizeOffset);
static_assert(kUnion + offsetof(CACHE_RELATIONSHIP, Type) == pr::kCacheTypeOffset);
static_assert(LTP_PC_SMT == pr::kCoreSmtFlag);
// The record kinds are compared by value too, since a wrong number would make one kind of record
// pass for another.
static_assert(RelationProcessorCore == pr::kProcessorCore && RelationNumaNode == pr::kNumaNode &&
              RelationCache == pr::kCache && RelationProcessorPackage == pr::kProcessorPackage &&
              RelationGroup == pr::kGroup);
static_assert(CacheUnified == pr::kCacheUnified && CacheData == pr::kCacheData &&
              CacheInstruction == pr::kCacheInstruction && CacheTrace == pr::kCacheTrace);

// A buffer of records written through the system's structures, sized like the
// system sizes them (one group mask each).
class SystemRecords {
public:
    // Reserved up front: growing a vector by these constant sizes makes GCC
    // warn about its own inlined memset.
    SystemRecords() { bytes.reserve(4096); }

    // Appends a zeroed record and fills in the two header fields, leaving the rest to the caller.
    // The returned reference points into bytes, so an add that outgrows the reserved 4096 bytes
    // would leave it dangling; core and cache finish with theirs before another record is added.
    Info& add(LOGICAL_PROCESSOR_RELATIONSHIP relation, size_t size) {
        const size_t at = bytes.size();
        bytes.insert(bytes.end(), size, uint8_t{0});
        auto* info = reinterpret_cast<Info*>(bytes.data() + at);
        info->Relationship = relation;
        // Size covers the whole record including its header, so it is also the distance to the
        // next one.
        info->Size = DWORD(size);
        return *info;
    }
    void core(BYTE flags, BYTE efficiencyClass) {
        Info& i = add(RelationProcessorCore, offsetof(Info, Processor) + sizeof(PROCESSOR_RELATIONSHIP));
        i.Processor.Flags = flags;
        i.Processor.Reserved[0] = efficiencyClass;
        // One group entry is already part of PROCESSOR_RELATIONSHIP, so the size above needs no
        // extra room. Its mask stays zero.
        i.Processor.GroupCount = 1;
    }
    void cache(BYTE level, PROCESSOR_CACHE_TYPE type, WORD line, DWORD size) {
        Info& i = add(RelationCache, offsetof(Info, Cache) + sizeof(CACHE_RELATIONSHIP));
        i.Cache.Level = level;
        i.Cache.Type = type;
        i.Cache.LineSize = line;
        i.Cache.CacheSize = size;
    }
    std::vector<uint8_t> bytes;
};

// Two cores of class 1 with the SMT flag and one of class 0 without it must give three physical
// cores, two performance and one efficiency, and set both hybrid and smt. That also fits the five
// processors given below: 2 + 2 + 1.
TEST(CpuTopologyWin, WalksRecordsWrittenThroughTheSystemStructures) {
    SystemRecords records;
    records.core(LTP_PC_SMT, 1);
    records.core(LTP_PC_SMT, 1);
    records.core(0, 0);
    records.cache(1, CacheData, 64, 48 * 1024);
    // A trace cache on the same level as the data cache: l1dKB must stay 48 and not pick up these
    // 96 KB.
    records.cache(1, CacheTrace, 64, 96 * 1024);
    records.cache(2, CacheUnified, 64, 1280 * 1024);
    // Records hold cache sizes in bytes and the topology in KB, so this one must read 12288.
    records.cache(3, CacheUnified, 64, 12 * 1024 * 1024);
    // Package records use the same structure as core records, so only the relationship tells them
    // apart; this one must not raise the core count to four.
    records.add(RelationProcessorPackage, offsetof(Info, Processor) + sizeof(PROCESSOR_RELATIONSHIP));
    records.add(RelationNumaNode, offsetof(Info, NumaNode) + sizeof(NUMA_NODE_RELATIONSHIP));
    records.add(RelationNumaNode, offsetof(Info, NumaNode) + sizeof(NUMA_NODE_RELATIONSHIP));
    records.add(RelationGroup, offsetof(Info, Group) + sizeof(GROUP_RELATIONSHIP));

    ProcessorQueryResults results;
    results.activeProcessors = 5;
    results.activeGroups = 1;
    results.hardwareConcurrency = 5;
    results.relationRecords = records.bytes;
    // The single CPU set added here has to appear both in cpuSets and in parkedCpuSets.
    pr::appendCpuSet(results.cpuSetRecords, true);
    const CpuTopology t = buildCpuTopology(results);
    EXPECT_EQ(t.physicalCores, 3);
    EXPECT_EQ(t.performanceCores, 2);
    EXPECT_EQ(t.efficiencyCores, 1);
    EXPECT_TRUE(t.hybrid && t.smt);
    EXPECT_EQ(t.l1dKB, 48);
    EXPECT_EQ(t.l2KB, 1280);
    EXPECT_EQ(t.l3KB, 12288);
    EXPECT_EQ(t.packages, 1);
    EXPECT_EQ(t.numaNodes, 2);
    EXPECT_EQ(t.cpuSets, 1);
    EXPECT_EQ(t.parkedCpuSets, 1);
}

// The machine is unknown, so apart from the logical processor count only bounds and record sizes
// are checked.
TEST(CpuTopologyWin, RealQueriesDescribeThisMachine) {
    const std::vector<uint8_t> relations = platform::logicalProcessorRecords();
    ASSERT_FALSE(relations.empty());
    EXPECT_EQ(reinterpret_cast<const Info*>(relations.data())->Size % 8, 0u);
    const std::vector<uint8_t> cpuSets = platform::cpuSetRecords();
    ASSERT_FALSE(cpuSets.empty());
    // A remainder would mean that the buffer ends in the middle of an entry.
    EXPECT_EQ(cpuSets.size() % pr::kCpuSetEntryBytes, 0u);

    const CpuTopology& t = cpuTopology();
    // Counts across all processor groups, as a single group holds at most 64 processors.
    EXPECT_EQ(t.logicalProcessors, int32_t(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));
    EXPECT_GE(t.physicalCores, 1);
    EXPECT_LE(t.physicalCores, t.logicalProcessors);
    EXPECT_GE(t.cpuSets, 1);
    EXPECT_GE(t.numaNodes, 1);
    EXPECT_FALSE(describe(t).empty());
}

}  // namespace
}  // namespace quillmoor
