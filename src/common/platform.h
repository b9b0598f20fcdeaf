#pragma once
// The few operating-system services the portable core needs. Each function has
// a Windows side (platform_win.cpp) and a POSIX side (platform_posix.cpp).
#include <atomic>
#include <cstdint>
#include <vector>

namespace quillmoor::platform {

// Monotonic high-resolution counter and its ticks per second.
int64_t performanceCounter();
int64_t performanceFrequency();
// The performance counter in microseconds.
double nowMicroseconds();
// Wall-clock time in 100 ns units; only used to vary random seeds.
uint64_t systemTime100ns();
// Names the calling thread for debuggers and profilers (UTF-8 text).
void setCurrentThreadName(const char* name);

struct CpuidResult {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};
CpuidResult cpuid(uint32_t leaf, uint32_t subleaf);
// XGETBV of the given extended control register; only valid when CPUID reports OSXSAVE.
uint64_t xgetbv(uint32_t index);

// Address waits: sleep while the word still holds `expected` (a return without a
// change is possible), and wake sleepers on a word. They stay in user space when
// nobody sleeps and sleep on the address itself otherwise (futex on Linux,
// WaitOnAddress on Windows), without any kernel object.
void waitOnAddress(const std::atomic<uint32_t>& word, uint32_t expected);
void wakeOneOnAddress(const std::atomic<uint32_t>& word);
void wakeAllOnAddress(const std::atomic<uint32_t>& word);
void waitOnAddress(const std::atomic<int64_t>& word, int64_t expected);
void wakeAllOnAddress(const std::atomic<int64_t>& word);

// The processors as the system reports them. The record buffers hold the
// layouts of common/processor_records.h: every relation of the machine, and
// the CPU sets of the current process; empty when a query fails.
int32_t activeProcessorCount();       // in all processor groups
int32_t activeProcessorGroupCount();
std::vector<uint8_t> logicalProcessorRecords();
std::vector<uint8_t> cpuSetRecords();

// Where the machine's power comes from, as the system reports it.
enum class PowerSource { Unknown, Mains, Battery };
struct PowerStatus {
    PowerSource source = PowerSource::Unknown;
    int32_t batteryPercent = -1;  // 0 .. 100, -1 when unknown
    bool batterySaver = false;
};
// Unknown where the system cannot say (and on the POSIX side, which only tests run).
PowerStatus powerStatus();

}  // namespace quillmoor::platform
