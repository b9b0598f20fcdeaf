/*
 * Turns error codes and the running Windows version into text. A failed query still gives a
 * result: a code without a message leaves just its number in parentheses, and an unavailable
 * version or revision reaches the formatter as zeros.
 */
#include "common/system_text.h"

#include <windows.h>

#include "common/windows_version.h"

namespace quillmoor {

std::wstring systemErrorText(uint32_t code) {
    PWSTR buffer = nullptr;
    // The system allocates the message and stores its address in buffer, hence the cast. Inserts
    // such as %1 stay as they are, since no arguments are passed.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<PWSTR>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", buffer ? length : 0);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    // On an English system code 5 gives "Access is denied. (5)".
    return text + L" (" + std::to_wstring(code) + L")";
}

std::wstring windowsVersionText() {
    // RtlGetVersion reports the true version, unlike GetVersionEx under a
    // manifest without the newest compatibility entries.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto getVersion = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                                        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                                  : nullptr;
    OSVERSIONINFOW version{};
    // The size must be set before the call.
    version.dwOSVersionInfoSize = sizeof version;
    if (!getVersion || getVersion(&version) != 0) version = OSVERSIONINFOW{};

    // OSVERSIONINFOW has no field for the revision, so it comes from the registry.
    DWORD revision = 0;
    DWORD size = sizeof revision;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"UBR",
                     RRF_RT_REG_DWORD, nullptr, &revision, &size) != ERROR_SUCCESS)
        revision = 0;
    return formatWindowsVersion(version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber, revision);
}

}  // namespace quillmoor
