#pragma once
// Test support: starting the probe program and reading files back.
#include <optional>
#include <string>

namespace quillmoor::test {

// The probe program built next to the test executable.
std::wstring probePath();
// How long runToEnd waits for a child, and its result for a child ended
// because it ran longer.
inline constexpr unsigned long childWaitMilliseconds = 60000;
inline constexpr int childTimedOut = 0x7FFF0001;
// Runs the command line to its end; the exit code, or -1 when it could not start.
int runToEnd(const std::wstring& commandLine);
// The whole file, or nothing when it cannot be opened.
std::optional<std::string> readFileBytes(const std::wstring& path);

// Sets an environment variable (nullptr removes it) for the children started
// in its lifetime, and restores the previous value.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const wchar_t* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> previous_;
};

}  // namespace quillmoor::test
