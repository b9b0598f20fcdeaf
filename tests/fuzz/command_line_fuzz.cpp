// The command line as Windows hands it over: arbitrary UTF-16 text, split
// into arguments and parsed into a CommandLine whose every field keeps its
// documented range; the number and handle parsers agree with plain models
// of their rules on ASCII text.
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz_support.h"
#ifdef _WIN32
#include "app/split_arguments.h"
#endif

namespace quillmoor::fuzz {
namespace {

#ifndef _WIN32
// The shell's rules for the arguments after the program name, where
// CommandLineToArgvW does not exist: blanks separate arguments outside
// quotes; 2n backslashes and a quote give n backslashes and toggle quoting,
// 2n + 1 give n and a literal quote; a doubled quote inside quotes is one
// quote; other backslashes are literal. The text ends at its first zero.
std::vector<std::wstring> splitArguments(const wchar_t* text) {
    std::vector<std::wstring> arguments;
    std::wstring current;
    bool inArgument = false, quoted = false;
    for (const wchar_t* p = text; *p;) {
        if (!quoted && (*p == L' ' || *p == L'\t')) {
            if (inArgument) arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++p;
            continue;
        }
        inArgument = true;
        if (*p == L'\\') {
            size_t slashes = 0;
            while (*p == L'\\') ++slashes, ++p;
            if (*p == L'"') {
                current.append(slashes / 2, L'\\');
                if (slashes % 2) {
                    current.push_back(L'"');
                    ++p;
                }
            } else {
                current.append(slashes, L'\\');
            }
        } else if (*p == L'"') {
            if (quoted && p[1] == L'"') {
                current.push_back(L'"');
                p += 2;
            } else {
                quoted = !quoted;
                ++p;
            }
        } else {
            current.push_back(*p++);
        }
    }
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}
#endif

bool isAscii(const std::wstring& text) {
    for (wchar_t c : text)
        if (unsigned(c) > 0x7F) return false;
    return true;
}
bool isAsciiSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }
int digitValue(wchar_t c, int base) {
    int value = 99;
    if (c >= L'0' && c <= L'9') value = c - L'0';
    if (c >= L'a' && c <= L'f') value = c - L'a' + 10;
    if (c >= L'A' && c <= L'F') value = c - L'A' + 10;
    return value < base ? value : -1;
}

// Blanks around, no sign, decimal or "0x" hexadecimal digits, not zero,
// within 64 bits.
std::optional<uint64_t> handleModel(std::wstring text) {
    while (!text.empty() && isAsciiSpace(text.front())) text.erase(0, 1);
    while (!text.empty() && isAsciiSpace(text.back())) text.pop_back();
    const bool hex = text.size() >= 3 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
    const int base = hex ? 16 : 10;
    const std::wstring digits = hex ? text.substr(2) : text;
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (wchar_t c : digits) {
        const int d = digitValue(c, base);
        if (d < 0 || value > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) return std::nullopt;
        value = value * uint64_t(base) + uint64_t(d);
    }
    if (value == 0) return std::nullopt;
    return value;
}

// Leading blanks, an optional sign, decimal digits and nothing else.
std::optional<int32_t> boundedModel(const std::wstring& text, int32_t low, int32_t high) {
    size_t at = 0;
    while (at < text.size() && isAsciiSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
    if (at == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        const int d = digitValue(text[at], 10);
        if (d < 0) return std::nullopt;
        value = std::min<int64_t>(value * 10 + d, int64_t(1) << 40);
    }
    if (negative) value = -value;
    if (value < low || value > high) return std::nullopt;
    return int32_t(value);
}

void checkParsers(const std::wstring& argument) {
    const Switch s = splitSwitch(argument);
    for (wchar_t c : s.name) FUZZ_CHECK(c == wchar_t(std::towlower(wint_t(c))));
    const size_t colon = argument.find(L':');
    FUZZ_CHECK(s.value == (colon == std::wstring::npos ? std::wstring() : argument.substr(colon + 1)));

    const std::optional<uint64_t> handle = parseWindowHandle(argument);
    if (handle) FUZZ_CHECK(*handle != 0);
    if (isAscii(argument)) FUZZ_CHECK(handle == handleModel(argument));

    for (const auto& [low, high] : {std::pair{0, 63}, std::pair{1, 10000000}, std::pair{1, 16384}}) {
        const std::optional<int32_t> value = parseBoundedInt(s.value, low, high);
        if (value) FUZZ_CHECK(*value >= low && *value <= high);
        if (isAscii(s.value)) FUZZ_CHECK(value == boundedModel(s.value, low, high));
    }
}

void checkCommandLine(const std::vector<std::wstring>& arguments, const CommandLine& line) {
    const int mode = int(line.mode);
    FUZZ_CHECK(mode >= 0 && mode <= 8);
    FUZZ_CHECK(line.monitor >= -1 && line.monitor <= 63);
    FUZZ_CHECK(line.ticks >= 1 && line.ticks <= 10000000);
    FUZZ_CHECK((line.width == 0 && line.height == 0) ||
               (line.width >= 1 && line.width <= 16384 && line.height >= 1 && line.height <= 16384));
    if (arguments.empty()) FUZZ_CHECK(line.mode == LaunchMode::Configure && line.parentWindow == 0);
    if (line.mode == LaunchMode::Usage) {
        FUZZ_CHECK(!arguments.empty());
        FUZZ_CHECK(line.error == L"/p requires a parent window handle" ||
                   line.error == L"/capture requires a file name: /capture:out.png" ||
                   line.error == L"Unknown option: " + arguments[0]);
    } else {
        FUZZ_CHECK(line.error.empty());
    }
    if (line.mode == LaunchMode::Preview) FUZZ_CHECK(line.parentWindow != 0);
    if (line.mode == LaunchMode::Capture) FUZZ_CHECK(line.capturePath == splitSwitch(arguments[0]).value);
    if (line.mode != LaunchMode::Configure && line.mode != LaunchMode::Preview) FUZZ_CHECK(line.parentWindow == 0);
}

void run(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::wstring text = input.takeRestAsText();
    const std::vector<std::wstring> arguments = splitArguments(text.c_str());
    for (const std::wstring& argument : arguments) checkParsers(argument);
    checkCommandLine(arguments, parseCommandLine(arguments));
}

}  // namespace
}  // namespace quillmoor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quillmoor::fuzz::run(data, size);
    return 0;
}
