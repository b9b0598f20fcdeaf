#pragma once
// The parsed command line and the launch modes it selects.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor {

// The numbers are fixed: the entry point dispatches on them and logs them.
enum class LaunchMode : int32_t {
    Configure = 0,
    Saver = 1,
    Preview = 2,
    Watch = 3,
    Benchmark = 4,
    Diagnostics = 5,
    Capture = 6,
    PasswordChange = 7,
    Usage = 8,
};

struct CommandLine {
    LaunchMode mode = LaunchMode::Configure;
    uint64_t parentWindow = 0;
    int32_t monitor = -1;
    bool fullScreen = false;
    bool pending = false;
    bool quick = false;
    bool cpuOnly = false;
    bool span = false;  // /capture: the world of one swarm across all monitors
    std::wstring outputPath;
    std::wstring capturePath;
    int32_t ticks = 600;
    int32_t width = 0;
    int32_t height = 0;
    std::wstring error;
};

struct Switch {
    std::wstring name;   // lower case, without the "/" or "-" prefix
    std::wstring value;  // text after the first ":", case kept
};

Switch splitSwitch(std::wstring_view argument);
std::optional<uint64_t> parseWindowHandle(std::wstring_view text);
std::optional<int32_t> parseBoundedInt(std::wstring_view text, int32_t low, int32_t high);
CommandLine parseCommandLine(const std::vector<std::wstring>& arguments);

// Shown after the parser's error in the usage message box.
extern const wchar_t* const usageText;

}  // namespace quillmoor
