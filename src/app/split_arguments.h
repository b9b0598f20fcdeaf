#pragma once
#include <string>
#include <vector>

namespace quillmoor {

// Splits the raw command-line tail (without the program name) with the shell's rules.
std::vector<std::wstring> splitArguments(const wchar_t* commandLineTail);

}  // namespace quillmoor
