/*
 * Starts child programs for the tests, waits for them within a bound, reads files back and sets
 * environment variables for a scope. A child inherits the environment as it stands when
 * CreateProcessW runs, so a ScopedEnvironment has to be alive around the runToEnd call it is meant
 * for.
 */
#include "child_process.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/folders.h"
#include "common/win_owners.h"

namespace quillmoor::test {

std::wstring probePath() {
    const std::wstring self = modulePath();
    return self.substr(0, self.find_last_of(L'\\') + 1) + L"quillmoor_probe.exe";
}

int runToEnd(const std::wstring& commandLine) {
    // CreateProcessW may write into its command line, so it gets a private, mutable copy.
    std::wstring text = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    const UniqueHandle thread(process.hThread);
    const UniqueHandle child(process.hProcess);
    // A child that hangs is ended, so that it neither outlives the test nor
    // holds its files; the test then sees the failure as its exit code.
    if (WaitForSingleObject(child.get(), childWaitMilliseconds) != WAIT_OBJECT_0) {
        TerminateProcess(child.get(), DWORD(childTimedOut));
        // TerminateProcess only starts the ending; this second, bounded wait gives the child time
        // to be gone and its files closed.
        WaitForSingleObject(child.get(), 5000);
        return childTimedOut;
    }
    // Stays -1 if the exit code cannot be read.
    DWORD code = DWORD(-1);
    GetExitCodeProcess(child.get(), &code);
    return int(code);
}

std::optional<std::string> readFileBytes(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t buffer[32768];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
    if (length > 0 && length < 32768) previous_ = std::wstring(buffer, length);
    SetEnvironmentVariableW(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
}

}  // namespace quillmoor::test
