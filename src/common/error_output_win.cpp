/*
 * Writes an error line to the process's standard error or, when that handle is missing or the
 * write fails, to the parent's console, attached just for that write. A file failure is composed
 * once, logged first and then shown the same way.
 */
#include "common/error_output.h"

#include <windows.h>

#include "common/diagnostic_log.h"
#include "common/system_text.h"
#include "common/text_files.h"
#include "common/win_owners.h"

namespace quillmoor {

namespace {

bool writeTo(HANDLE output, const std::wstring& text) {
    DWORD mode = 0;
    DWORD written = 0;
    // A console takes wide text; a file or a pipe gets UTF-8.
    if (GetConsoleMode(output, &mode)) return WriteConsoleW(output, text.data(), DWORD(text.size()), &written, nullptr);
    const std::string bytes = wideToUtf8(text);
    // A short write counts as a failure too, which sends the caller on to the parent's console.
    return WriteFile(output, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
}

}  // namespace

void writeErrorLine(const std::wstring& line) {
    const std::wstring text = line + L"\r\n";
    const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    if (standardError && standardError != INVALID_HANDLE_VALUE && writeTo(standardError, text)) return;
    // Fails when the parent has no console; the line is then dropped.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    const UniqueFile console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
    if (console) writeTo(console.get(), text);
    FreeConsole();
}

void reportFileFailure(const wchar_t* subsystem, const std::wstring& path, uint32_t code) {
    const std::wstring line = std::wstring(subsystem) + L": could not write " + path + L": " + systemErrorText(code);
    // Passed as an argument, not as the format, so a percent sign in the path stays plain text.
    logLine(L"%s", line.c_str());
    writeErrorLine(line);
}

}  // namespace quillmoor
