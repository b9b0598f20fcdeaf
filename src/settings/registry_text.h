#pragma once
// Windows only: reading a text value of an open registry key.
#include <windows.h>

#include <string>

namespace quillmoor {

// A REG_SZ value of at most 65536 stored bytes, up to its first zero character.
bool readStringValue(HKEY key, const wchar_t* name, std::wstring& text);

}  // namespace quillmoor
