// Processor queries on Linux: the same records as Windows gives, assembled
// from sysfs (cores, packages, NUMA nodes, caches of the first processor) and
// the process's affinity (one CPU set per allowed processor, none parked).
#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "common/platform.h"
#include "common/processor_records.h"

namespace quillmoor::platform {

namespace {

namespace pr = processor_records;

const std::string kCpuRoot = "/sys/devices/system/cpu/";

// Reads the first line only; a missing or empty file gives false.
bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path);
    return bool(std::getline(in, text));
}

bool readNumber(const std::string& path, long& value) {
    std::string text;
    if (!readText(path, text)) return false;
    try {
        // stol throws on text without a leading number or out of range. The catch turns that into
        // false and leaves value untouched.
        value = std::stol(text);
    } catch (...) {
        return false;
    }
    return true;
}

// "48K", "2048K", "32M" -> bytes.
uint32_t cacheBytes(const std::string& text) {
    size_t used = 0;
    unsigned long value = 0;
    try {
        // used receives the index of the first character after the digits, where the unit stands:
        // "48K" gives value 48 and used 2, hence 48 * 1024 = 49152 bytes. Text without a unit
        // counts as plain bytes.
        value = std::stoul(text, &used);
    } catch (...) {
        return 0;
    }
    const char unit = used < text.size() ? text[used] : ' ';
    if (unit == 'K') value *= 1024;
    if (unit == 'M') value *= 1024 * 1024;
    return uint32_t(value);
}

// Walks index0, index1 and so on, and ends at the first directory that lacks a level, type or
// size. As only cpu0 is read, a cache repeated for other cores gets no further record.
void appendCaches(std::vector<uint8_t>& records) {
    for (int index = 0;; ++index) {
        const std::string dir = kCpuRoot + "cpu0/cache/index" + std::to_string(index) + "/";
        long level = 0, line = 0;
        std::string type, size;
        if (!readNumber(dir + "level", level) || !readText(dir + "type", type) || !readText(dir + "size", size)) return;
        // A missing line size does not end the walk; the cache is recorded with 0.
        if (!readNumber(dir + "coherency_line_size", line)) line = 0;
        const uint32_t kind = type == "Data"          ? pr::kCacheData
                              : type == "Instruction" ? pr::kCacheInstruction
                                                      : pr::kCacheUnified;
        pr::appendCache(records, uint8_t(level), kind, uint16_t(line), cacheBytes(size));
    }
}

}  // namespace

int32_t activeProcessorCount() { return int32_t(sysconf(_SC_NPROCESSORS_ONLN)); }

int32_t activeProcessorGroupCount() { return 1; }

// Gathers the topology of all processors first, because a core's SMT flag is known only once its
// siblings have been seen, and then appends cores, packages, nodes and caches in that order.
std::vector<uint8_t> logicalProcessorRecords() {
    std::set<std::pair<long, long>> cores, smtCores;
    std::set<long> packages;
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    for (long cpu = 0; cpu < configured; ++cpu) {
        const std::string dir = kCpuRoot + "cpu" + std::to_string(cpu) + "/topology/";
        long package = 0, core = 0;
        // A configured processor may be offline and have no topology files; it is skipped.
        if (!readNumber(dir + "physical_package_id", package) || !readNumber(dir + "core_id", core)) continue;
        packages.insert(package);
        // Core ids can repeat in different packages, so the pair is the key. A failed insert means
        // a second processor on the same core: two processors at {0, 0} give one core record with
        // the SMT flag.
        if (!cores.insert({package, core}).second) smtCores.insert({package, core});
    }
    if (cores.empty()) return {};

    std::vector<uint8_t> records;
    for (const auto& core : cores) pr::appendCore(records, smtCores.count(core) != 0, 0);
    for (size_t i = 0; i < packages.size(); ++i) pr::appendRecord(records, pr::kProcessorPackage, pr::kCoreRecordBytes);
    // Counts nodes up to the first number without a directory.
    for (int node = 0; access(("/sys/devices/system/node/node" + std::to_string(node)).c_str(), F_OK) == 0; ++node) {
        pr::appendRecord(records, pr::kNumaNode, pr::kNodeRecordBytes);
    }
    appendCaches(records);
    return records;
}

std::vector<uint8_t> cpuSetRecords() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {};
    std::vector<uint8_t> records;
    // Only the number of allowed processors matters, since an entry here does not say which one it
    // is: four allowed processors give four entries of 32 bytes.
    for (int i = 0; i < CPU_COUNT(&allowed); ++i) pr::appendCpuSet(records, false);
    return records;
}

}  // namespace quillmoor::platform
