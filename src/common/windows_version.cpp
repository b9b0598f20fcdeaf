/*
 * Turns version numbers into a display text. formatWindowsVersion asks versionName for the
 * familiar name, leaves it out if there is none, and appends the numbers either way.
 */
#include "common/windows_version.h"

namespace quillmoor {

namespace {

struct VersionName {
    uint32_t major, minor;
    const wchar_t* name;
};
constexpr VersionName versionNames[] = {{6, 0, L"Vista"}, {6, 1, L"7"}, {6, 2, L"8"}, {6, 3, L"8.1"}, {10, 0, L"10"}};

// Windows 11 kept the version 10.0 and is told apart by its build number alone.
constexpr uint32_t firstWindows11Build = 22000;

const wchar_t* versionName(uint32_t major, uint32_t minor, uint32_t build) {
    // Has to come before the table, whose 10.0 entry would match too: build 22631 gives "11",
    // build 19045 falls through to "10". Other pairs must match exactly.
    if (major == 10 && minor == 0 && build >= firstWindows11Build) return L"11";
    for (const VersionName& v : versionNames)
        if (v.major == major && v.minor == minor) return v.name;
    return nullptr;
}

}  // namespace

std::wstring formatWindowsVersion(uint32_t major, uint32_t minor, uint32_t build, uint32_t revision) {
    std::wstring text = L"Windows ";
    if (const wchar_t* name = versionName(major, minor, build)) text += std::wstring(name) + L" ";
    return text + std::to_wstring(major) + L"." + std::to_wstring(minor) + L" build " + std::to_wstring(build) + L"." +
           std::to_wstring(revision);
}

}  // namespace quillmoor
