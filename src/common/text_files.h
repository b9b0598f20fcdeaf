#pragma once
// UTF-8 text for files and for narrow texts shown in the wide user interface.
#include <string>
#include <string_view>

namespace quillmoor {

// Creates or truncates the file and writes the text as UTF-8 without a
// byte-order mark; true only when every byte was written.
bool writeUtf8File(const std::wstring& path, std::wstring_view text);
std::wstring utf8ToWide(std::string_view text);

}  // namespace quillmoor
