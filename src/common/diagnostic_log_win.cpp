#include "common/diagnostic_log.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "common/folders.h"

namespace quillmoor {

namespace {

// An over-size log is started afresh at the next process start.
constexpr uint64_t maximumStartSize = 0x400000;

std::mutex logMutex;
FILE* logStream = nullptr;

bool environmentSwitchOn() {
    // A value of eight or more characters does not fit and so does not count.
    wchar_t value[8] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUILLMOOR_LOG", value, 8);
    return length > 0 && length < 8 && value[0] == L'1';
}

void deleteIfOverSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return;
    const uint64_t size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    if (size > maximumStartSize) DeleteFileW(path.c_str());
}

FILE* openLogFile(const std::wstring& path) {
    // Text-mode append with UTF-8 conversion of wide output. The mode string
    // "a, ccs=UTF-8" would do the same but writes a byte-order mark into a new
    // file; switching the stream to UTF-8 afterwards does not.
    FILE* stream = _wfopen(path.c_str(), L"a");
    if (!stream) return nullptr;
    if (_setmode(_fileno(stream), _O_U8TEXT) == -1) {
        fclose(stream);
        return nullptr;
    }
    return stream;
}

}  // namespace

void startLog(bool enable) {
    std::lock_guard lock(logMutex);
    if (environmentSwitchOn()) enable = true;
    if (!enable || logStream) return;
    const std::wstring path = appDataFolder() + L"\\diagnostic.log";
    deleteIfOverSize(path);
    logStream = openLogFile(path);
}

void logLine(const wchar_t* format, ...) {
    std::lock_guard lock(logMutex);
    if (!logStream) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The Microsoft printer explicitly: in MinGW's own one, %s of a wide
    // format would take a narrow string.
    __ms_fwprintf(logStream, L"%04u-%02u-%02u %02u:%02u:%02u.%03u [%5lu] ", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, GetCurrentThreadId());
    va_list arguments;
    va_start(arguments, format);
    __ms_vfwprintf(logStream, format, arguments);
    va_end(arguments);
    fputwc(L'\n', logStream);
    fflush(logStream);
}

}  // namespace quillmoor
