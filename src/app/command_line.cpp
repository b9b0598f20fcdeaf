#include "app/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cwctype>

namespace quillmoor {

const wchar_t* const usageText =
    L"\n\nUsage:\n"
    L"  /s  full-screen screensaver\n"
    L"  /c[:hwnd]  settings\n"
    L"  /p <hwnd>  preview\n"
    L"  /watch[:monitor] [/fullscreen]  watch now\n"
    L"  /benchmark [/quick] [/out:file]\n"
    L"  /diagnostics [/out:file]\n"
    L"  /capture:file.png [/ticks:N] [/size:WxH] [/span]\n"
    L"  /capture:file.gif [/ticks:N] [/size:WxH] [/span]";

Switch splitSwitch(std::wstring_view argument) {
    if (!argument.empty() && (argument.front() == L'/' || argument.front() == L'-')) argument.remove_prefix(1);
    Switch result;
    const size_t colon = argument.find(L':');
    const std::wstring_view name = argument.substr(0, colon);
    if (colon != std::wstring_view::npos) result.value = argument.substr(colon + 1);
    result.name.reserve(name.size());
    for (wchar_t c : name) result.name.push_back(wchar_t(std::towlower(wint_t(c))));
    return result;
}

std::optional<uint64_t> parseWindowHandle(std::wstring_view text) {
    while (!text.empty() && std::iswspace(wint_t(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::iswspace(wint_t(text.back()))) text.remove_suffix(1);
    if (text.empty() || text.front() == L'-' || text.front() == L'+') return std::nullopt;
    const bool hex = text.size() >= 3 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
    const std::wstring copy(text);
    wchar_t* end = nullptr;
    errno = 0;
    const unsigned long long value = std::wcstoull(copy.c_str(), &end, hex ? 16 : 10);
    if (errno == ERANGE || end == copy.c_str() || *end != L'\0' || value == 0) return std::nullopt;
    return uint64_t(value);
}

std::optional<int32_t> parseBoundedInt(std::wstring_view text, int32_t low, int32_t high) {
    if (text.empty()) return std::nullopt;
    const std::wstring copy(text);
    wchar_t* end = nullptr;
    errno = 0;
    const long value = std::wcstol(copy.c_str(), &end, 10);
    if (errno != 0 || *end != L'\0' || value < low || value > high) return std::nullopt;
    return int32_t(value);
}

namespace {

// Takes the window handle of /c, /p and /l from the switch value or, when there
// is none, from the next argument, which is consumed only when it parses.
std::optional<uint64_t> takeHandle(const Switch& first, const std::vector<std::wstring>& arguments, size_t& next) {
    if (!first.value.empty()) return parseWindowHandle(first.value);
    if (next < arguments.size()) {
        if (auto handle = parseWindowHandle(arguments[next])) {
            ++next;
            return handle;
        }
    }
    return std::nullopt;
}

CommandLine usageError(std::wstring message) {
    CommandLine line;
    line.mode = LaunchMode::Usage;
    line.error = std::move(message);
    return line;
}

void applySubOption(CommandLine& line, const Switch& option) {
    const std::wstring& name = option.name;
    if (name == L"fullscreen" || name == L"f") {
        line.fullScreen = true;
    } else if (name == L"pending") {
        line.pending = true;
    } else if (name == L"quick") {
        line.quick = true;
    } else if (name == L"cpu") {
        line.cpuOnly = true;
    } else if (name == L"span") {
        line.span = true;
    } else if (name == L"out") {
        line.outputPath = option.value;
    } else if (name == L"monitor") {
        if (auto value = parseBoundedInt(option.value, 0, 63)) line.monitor = *value;
    } else if (name == L"ticks") {
        if (auto value = parseBoundedInt(option.value, 1, 10000000)) line.ticks = *value;
    } else if (name == L"size") {
        const size_t x = option.value.find_first_of(L"xX");
        const std::wstring_view value(option.value);
        auto width = parseBoundedInt(value.substr(0, x), 1, 16384);
        auto height = x == std::wstring_view::npos ? std::nullopt : parseBoundedInt(value.substr(x + 1), 1, 16384);
        if (width && height) {
            line.width = *width;
            line.height = *height;
        }
    }
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::wstring>& arguments) {
    CommandLine line;
    if (arguments.empty()) return line;

    const Switch first = splitSwitch(arguments[0]);
    const std::wstring& name = first.name;
    size_t next = 1;
    if (name == L"s") {
        line.mode = LaunchMode::Saver;
    } else if (name == L"c") {
        line.mode = LaunchMode::Configure;
        line.parentWindow = takeHandle(first, arguments, next).value_or(0);
    } else if (name == L"p" || name == L"l") {
        auto handle = takeHandle(first, arguments, next);
        if (!handle) return usageError(L"/p requires a parent window handle");
        line.mode = LaunchMode::Preview;
        line.parentWindow = *handle;
    } else if (name == L"a") {
        line.mode = LaunchMode::PasswordChange;
    } else if (name == L"watch" || name == L"w") {
        line.mode = LaunchMode::Watch;
        if (!first.value.empty()) line.monitor = parseBoundedInt(first.value, 0, 63).value_or(-1);
    } else if (name == L"benchmark") {
        line.mode = LaunchMode::Benchmark;
    } else if (name == L"diagnostics" || name == L"diag") {
        line.mode = LaunchMode::Diagnostics;
    } else if (name == L"capture") {
        if (first.value.empty()) return usageError(L"/capture requires a file name: /capture:out.png");
        line.mode = LaunchMode::Capture;
        line.capturePath = first.value;
    } else {
        return usageError(L"Unknown option: " + arguments[0]);
    }

    for (; next < arguments.size(); ++next) applySubOption(line, splitSwitch(arguments[next]));
    return line;
}

}  // namespace quillmoor
