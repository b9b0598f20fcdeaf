#include "settings/registry_text.h"

#include <algorithm>
#include <vector>

namespace quillmoor {

namespace {

constexpr DWORD maximumStringBytes = 65536;

}  // namespace

bool readStringValue(HKEY key, const wchar_t* name, std::wstring& text) {
    // The stored size decides, before the value is read: RegGetValueW counts
    // a terminating zero that it adds to a value stored without one.
    DWORD type = 0;
    DWORD storedBytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &storedBytes) != ERROR_SUCCESS) return false;
    if (type != REG_SZ || storedBytes > maximumStringBytes) return false;
    // Room for the zero that RegGetValueW appends when the value has none.
    std::vector<wchar_t> buffer(storedBytes / sizeof(wchar_t) + 2, L'\0');
    DWORD bytes = DWORD(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes) != ERROR_SUCCESS)
        return false;
    // Only whole characters that were stored; a zero added by the system is not needed.
    const size_t characters = std::min(bytes, storedBytes) / sizeof(wchar_t);
    text.assign(buffer.data(), std::find(buffer.data(), buffer.data() + characters, L'\0'));
    return true;
}

}  // namespace quillmoor
