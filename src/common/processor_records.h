#pragma once
// The system's processor-description records, as documented for Windows:
// relation records laid out like SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX and
// CPU-set entries like SYSTEM_CPU_SET_INFORMATION. The Windows queries return
// them as they are; elsewhere they are assembled with the helpers below.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quillmoor::processor_records {

// Relationship values.
constexpr uint32_t kProcessorCore = 0;
constexpr uint32_t kNumaNode = 1;
constexpr uint32_t kCache = 2;
constexpr uint32_t kProcessorPackage = 3;
constexpr uint32_t kGroup = 4;

// PROCESSOR_CACHE_TYPE values.
constexpr uint32_t kCacheUnified = 0;
constexpr uint32_t kCacheInstruction = 1;
constexpr uint32_t kCacheData = 2;
constexpr uint32_t kCacheTrace = 3;

// Byte offsets inside a relation record: a header of Relationship and Size,
// then the relation's own structure.
constexpr size_t kRelationshipOffset = 0;
constexpr size_t kSizeOffset = 4;
constexpr size_t kHeaderBytes = 8;
constexpr size_t kCoreFlagsOffset = 8;            // PROCESSOR_RELATIONSHIP.Flags
constexpr size_t kCoreEfficiencyClassOffset = 9;  // PROCESSOR_RELATIONSHIP.EfficiencyClass
constexpr size_t kCacheLevelOffset = 8;           // CACHE_RELATIONSHIP.Level
constexpr size_t kCacheLineSizeOffset = 10;       // .LineSize, 16 bits
constexpr size_t kCacheSizeOffset = 12;           // .CacheSize, 32 bits
constexpr size_t kCacheTypeOffset = 16;           // .Type, 32 bits
constexpr uint8_t kCoreSmtFlag = 0x01;            // LTP_PC_SMT

// Sizes the system gives the records with one group mask.
constexpr uint32_t kCoreRecordBytes = 48;
constexpr uint32_t kCacheRecordBytes = 56;
constexpr uint32_t kNodeRecordBytes = 48;

// CPU-set entries.
constexpr uint32_t kCpuSetInformation = 0;  // CPU_SET_INFORMATION_TYPE
constexpr size_t kCpuSetSizeOffset = 0;
constexpr size_t kCpuSetTypeOffset = 4;
constexpr size_t kCpuSetFlagsOffset = 19;  // CpuSet.AllFlags
constexpr uint8_t kCpuSetParkedFlag = 0x01;
constexpr uint32_t kCpuSetEntryBytes = 32;

template <typename T>
T read(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void write(std::vector<uint8_t>& buffer, size_t offset, T value) {
    std::memcpy(buffer.data() + offset, &value, sizeof value);
}

// Appends a zero-filled relation record and returns its offset.
inline size_t appendRecord(std::vector<uint8_t>& buffer, uint32_t relationship, uint32_t size) {
    const size_t at = buffer.size();
    buffer.resize(at + size);
    write(buffer, at + kRelationshipOffset, relationship);
    write(buffer, at + kSizeOffset, size);
    return at;
}

inline void appendCore(std::vector<uint8_t>& buffer, bool smt, uint8_t efficiencyClass) {
    const size_t at = appendRecord(buffer, kProcessorCore, kCoreRecordBytes);
    buffer[at + kCoreFlagsOffset] = smt ? kCoreSmtFlag : 0;
    buffer[at + kCoreEfficiencyClassOffset] = efficiencyClass;
}

inline void appendCache(std::vector<uint8_t>& buffer, uint8_t level, uint32_t type, uint16_t lineSize,
                        uint32_t sizeBytes) {
    const size_t at = appendRecord(buffer, kCache, kCacheRecordBytes);
    buffer[at + kCacheLevelOffset] = level;
    write(buffer, at + kCacheLineSizeOffset, lineSize);
    write(buffer, at + kCacheSizeOffset, sizeBytes);
    write(buffer, at + kCacheTypeOffset, type);
}

inline void appendCpuSet(std::vector<uint8_t>& buffer, bool parked) {
    const size_t at = buffer.size();
    buffer.resize(at + kCpuSetEntryBytes);
    write(buffer, at + kCpuSetSizeOffset, kCpuSetEntryBytes);
    write(buffer, at + kCpuSetTypeOffset, kCpuSetInformation);
    buffer[at + kCpuSetFlagsOffset] = parked ? kCpuSetParkedFlag : 0;
}

}  // namespace quillmoor::processor_records
