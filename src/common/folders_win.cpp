/*
 * Builds the program's folders from the shell's known folders and reads the running executable's
 * path. Without a Pictures folder the data folder becomes the base, so the subfolder name then
 * appears twice.
 */
#include "common/folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace quillmoor {

namespace {

bool knownFolder(REFKNOWNFOLDERID id, std::wstring& path) {
    PWSTR text = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &text);
    if (SUCCEEDED(hr)) path = text;
    // Runs after a failure as well; freeing null does nothing.
    CoTaskMemFree(text);
    return SUCCEEDED(hr);
}

std::wstring programSubfolder(const std::wstring& parent) {
    std::wstring folder = parent + L"\\Quillmoor";
    // Creates the last level only, so the parent must already exist.
    CreateDirectoryW(folder.c_str(), nullptr);  // usually exists already
    return folder;
}

}  // namespace

std::wstring appDataFolder() {
    std::wstring base;
    if (!knownFolder(FOLDERID_LocalAppData, base)) return L".";
    return programSubfolder(base);
}

std::wstring picturesFolder() {
    std::wstring base;
    if (!knownFolder(FOLDERID_Pictures, base)) base = appDataFolder();
    return programSubfolder(base);
}

std::wstring modulePath() {
    wchar_t path[520] = {};
    GetModuleFileNameW(nullptr, path, 520);
    return path;
}

}  // namespace quillmoor
