#pragma once
// UTF-8 text for files and for narrow texts shown in the wide user interface.
#include <string>
#include <string_view>

namespace quillmoor {

// Creates or truncates the file and writes the text as UTF-8 without a
// byte-order mark; true only when every byte was written, otherwise the
// thread's last error says why.
bool writeUtf8File(const std::wstring& path, std::wstring_view text);
std::wstring utf8ToWide(std::string_view text);
// Empty for an empty text and for one that cannot be converted.
std::string wideToUtf8(std::wstring_view text);

}  // namespace quillmoor
