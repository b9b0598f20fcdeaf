#include "app/split_arguments.h"

#include <windows.h>
#include <shellapi.h>

namespace quillmoor {

std::vector<std::wstring> splitArguments(const wchar_t* commandLineTail) {
    std::vector<std::wstring> result;
    if (!commandLineTail || !*commandLineTail) return result;
    // CommandLineToArgvW treats its first element as a program name with
    // different quoting rules, so a dummy name goes in front.
    const std::wstring line = std::wstring(L"x ") + commandLineTail;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
    if (!argv) return result;
    for (int i = 1; i < count; ++i) result.emplace_back(argv[i]);
    LocalFree(argv);
    return result;
}

}  // namespace quillmoor
