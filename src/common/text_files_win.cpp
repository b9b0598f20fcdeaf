/*
 * Converts text between UTF-16 and UTF-8 through the Windows API and writes UTF-8 files. Both
 * conversions ask for the output length first, then fill a string of exactly that size;
 * writeUtf8File converts the whole text before it touches the disk.
 */
#include "common/text_files.h"

#include <windows.h>

#include <climits>

#include "common/win_owners.h"

namespace quillmoor {

std::string wideToUtf8(std::wstring_view text) {
    if (text.empty() || text.size() > size_t(INT_MAX)) return {};
    // The explicit length keeps a terminator out of the count. With flags 0, an unpaired surrogate
    // becomes U+FFFD instead of failing the call.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string bytes(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

bool writeUtf8File(const std::wstring& path, std::wstring_view text) {
    const std::string bytes = wideToUtf8(text);
    // Only a failed conversion makes these differ. Returning before CREATE_ALWAYS keeps an
    // existing file's contents; an empty text goes on and leaves an empty file.
    if (bytes.empty() != text.empty()) return false;
    DWORD error = ERROR_SUCCESS;
    {
        const UniqueFile file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr)) error = GetLastError();
        else if (written != bytes.size()) error = ERROR_WRITE_FAULT;
    }
    // Closing the file may change the thread's error.
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

std::wstring utf8ToWide(std::string_view text) {
    if (text.empty() || text.size() > size_t(INT_MAX)) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

}  // namespace quillmoor
