// Processor queries on Windows: logical-processor relations and CPU sets.
#include <windows.h>

#include "common/platform.h"

namespace quillmoor::platform {

int32_t activeProcessorCount() { return int32_t(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)); }

int32_t activeProcessorGroupCount() { return int32_t(GetActiveProcessorGroupCount()); }

std::vector<uint8_t> logicalProcessorRecords() {
    DWORD length = 0;
    // Without a buffer the call is expected to fail and to store the needed byte count, so its
    // result is ignored and the length is tested instead.
    GetLogicalProcessorInformationEx(RelationAll, nullptr, &length);
    if (length == 0) return {};
    std::vector<uint8_t> buffer(length);
    if (!GetLogicalProcessorInformationEx(
            RelationAll, reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buffer.data()), &length)) {
        return {};
    }
    // The second call updates length to the bytes in use. Trimming to it keeps unused zero bytes
    // from being taken for records.
    buffer.resize(length);
    return buffer;
}

// Uses the same two steps, size first and data second, limited to the current process. A system
// without the function gives an empty result, just as a failed query does.
std::vector<uint8_t> cpuSetRecords() {
    // Newer than the MinGW headers: BOOL GetSystemCpuSetInformation(PSYSTEM_CPU_SET_INFORMATION,
    // ULONG BufferLength, PULONG ReturnedLength, HANDLE Process, ULONG Flags).
    using GetSystemCpuSetInformationFn = BOOL(WINAPI*)(void*, ULONG, PULONG, HANDLE, ULONG);
    static const auto query = reinterpret_cast<GetSystemCpuSetInformationFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemCpuSetInformation")));
    if (!query) return {};
    ULONG length = 0;
    query(nullptr, 0, &length, GetCurrentProcess(), 0);
    if (length == 0) return {};
    std::vector<uint8_t> buffer(length);
    if (!query(buffer.data(), length, &length, GetCurrentProcess(), 0)) return {};
    buffer.resize(length);
    return buffer;
}

}  // namespace quillmoor::platform
