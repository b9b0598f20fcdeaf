/*
 * Provides clocks, thread naming and power status through Windows calls. Microseconds come from
 * the counter scaled by its frequency, and the power source and charge stay unknown unless the
 * system reports a known value.
 */
#include "common/platform.h"

#include <windows.h>

#include <string>

namespace quillmoor::platform {

int64_t performanceCounter() {
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

int64_t performanceFrequency() {
    // The frequency is fixed while the system runs, so one query serves every later call.
    static const int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    return frequency;
}

double nowMicroseconds() {
    // Converting to double first keeps the product from overflowing 64 bits. At 10000000 ticks per
    // second, 25 ticks give 2.5.
    return double(performanceCounter()) * 1000000.0 / double(performanceFrequency());
}

uint64_t systemTime100ns() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void setCurrentThreadName(const char* name) {
    // SetThreadDescription is newer than the MinGW headers; bind it at run time.
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto setDescription = reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (!setDescription) return;
    wchar_t wide[256];
    int n = MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, 256);
    // Zero means the conversion failed, for example because the name and its terminator need more
    // than 256 wide characters; the thread then keeps its earlier name.
    if (n <= 0) return;
    setDescription(GetCurrentThread(), wide);
}

PowerStatus powerStatus() {
    SYSTEM_POWER_STATUS system{};
    if (!GetSystemPowerStatus(&system)) return {};
    PowerStatus status;
    status.source = system.ACLineStatus == 0   ? PowerSource::Battery
                    : system.ACLineStatus == 1 ? PowerSource::Mains
                                               : PowerSource::Unknown;  // 255: unknown
    // 255 stands for an unknown level and leaves the default of -1.
    if (system.BatteryLifePercent <= 100) status.batteryPercent = system.BatteryLifePercent;
    status.batterySaver = (system.Reserved1 & 1) != 0;  // SystemStatusFlag in newer headers
    return status;
}

}  // namespace quillmoor::platform
