/*
 * Runs the helpers against the real system: files in the temporary folder, modules loaded into
 * this process, and a child process started from a copied program. The expected values come from a
 * second source, such as raw file bytes or what Windows itself reports. The tests share no state
 * and can run in any order. Those that write use fixed names and first overwrite or delete what an
 * earlier run may have left.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "common/folders.h"
#include "common/launch_self.h"
#include "common/system_library_win.h"
#include "common/system_text.h"
#include "common/windows_version.h"
#include "common/text_files.h"

namespace quillmoor {
namespace {

// The failure value has all bits set, the folder bit among them, so it must be ruled out before
// the mask means anything.
bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The size check comes first because the subtraction would wrap around for a text shorter than the
// ending.
bool endsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The path Windows returns ends with a backslash, so callers append a file name directly.
std::wstring tempFolder() {
    wchar_t path[MAX_PATH];
    GetTempPathW(MAX_PATH, path);
    return path;
}

TEST(Folders, ProgramSubfoldersExist) {
    // The test creates neither folder, so both must exist by the time these calls return.
    for (const std::wstring& folder : {appDataFolder(), picturesFolder()}) {
        EXPECT_TRUE(endsWith(folder, L"\\Quillmoor")) << folder;
        EXPECT_TRUE(isFolder(folder)) << folder;
    }
    EXPECT_NE(appDataFolder(), picturesFolder());
}

TEST(Folders, ModulePathNamesThisExecutable) {
    const std::wstring path = modulePath();
    EXPECT_TRUE(endsWith(path, L"\\quillmoor_win_tests.exe")) << path;
    // A missing file fails here too: its all-ones result leaves the folder bit set.
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(TextFiles, WritesUtf8WithoutByteOrderMark) {
    const std::wstring path = tempFolder() + L"quillmoor utf8 test.txt";
    ASSERT_TRUE(writeUtf8File(path, L"Gr\u00FC\u00DFe \u20AC\U0001F41D\r\nline 2"));
    // The literal is split before the e because a hex escape takes in every hex digit that follows
    // it. The last character needs two UTF-16 units but must become one four-byte sequence.
    EXPECT_EQ(test::readFileBytes(path), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\xF0\x9F\x90\x9D\r\nline 2");
    // Truncates what was there.
    ASSERT_TRUE(writeUtf8File(path, L"ab"));
    EXPECT_EQ(test::readFileBytes(path), "ab");
    ASSERT_TRUE(writeUtf8File(path, L""));
    // An empty text still leaves a file: a missing one would give no value, which is not equal to
    // an empty string.
    EXPECT_EQ(test::readFileBytes(path), "");
    DeleteFileW(path.c_str());
}

TEST(TextFiles, FailsInAMissingFolder) {
    const std::wstring path = tempFolder() + L"quillmoor no such folder\\report.md";
    EXPECT_FALSE(writeUtf8File(path, L"text"));
    EXPECT_FALSE(test::readFileBytes(path));
}

TEST(TextFiles, Utf8ToWide) {
    EXPECT_EQ(utf8ToWide(""), L"");
    EXPECT_EQ(utf8ToWide("AVX2 \xC3\xA4\xE2\x82\xAC\xF0\x9F\x90\x9D"), L"AVX2 \u00E4\u20AC\U0001F41D");
}

TEST(SystemText, ErrorTextEndsWithTheCode) {
    const std::wstring text = systemErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(endsWith(text, L" (2)")) << text;
    EXPECT_GT(text.size(), 4u) << "the system's message comes first";
    EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos) << text;
    // A code without a message keeps only the bracket.
    EXPECT_EQ(systemErrorText(0xE0001234u), L" (3758101044)");
}

// The running system's name agrees with its own numbers (Wine reports 6.1 by default).
TEST(SystemText, WindowsVersionNamedByItsNumbers) {
    const std::wstring text = windowsVersionText();
    unsigned major = 0, minor = 0, build = 0, revision = 0;
    const size_t buildAt = text.find(L" build ");
    ASSERT_NE(buildAt, std::wstring::npos) << text;
    // The name may contain blanks itself, so the numbers start after the last blank before the
    // build part. In "Windows 10 10.0 build 19045.1" buildAt is 15, the search back from 14 stops
    // at 10, and the numbers start at 11.
    const size_t numbers = text.rfind(L' ', buildAt - 1) + 1;
    ASSERT_EQ(swscanf(text.c_str() + numbers, L"%u.%u build %u.%u", &major, &minor, &build, &revision), 4) << text;
    EXPECT_EQ(text, formatWindowsVersion(major, minor, build, revision));
}

std::wstring lowerCase(std::wstring text) {
    CharLowerBuffW(text.data(), DWORD(text.size()));
    return text;
}

std::wstring pathOf(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return lowerCase(std::wstring(path, length));
}

// The libraries the program loads itself come from the system folder, and one
// that exists only beside the program is not found at all.
TEST(SystemLibrary, LoadsFromTheSystemFolderOnly) {
    wchar_t system[MAX_PATH];
    // The added backslash keeps a folder whose name only begins like the system folder from
    // matching.
    const std::wstring systemFolder = lowerCase(std::wstring(system, GetSystemDirectoryW(system, MAX_PATH))) + L"\\";
    for (const wchar_t* name : {L"d3d11.dll", L"dxgi.dll", L"d3dcompiler_47.dll"}) {
        const UniqueModule module = loadSystemLibrary(name);
        ASSERT_TRUE(module) << name;
        EXPECT_EQ(pathOf(module.get()).rfind(systemFolder, 0), 0u) << pathOf(module.get());
    }
    EXPECT_NE(systemFunction<FARPROC>(L"uxtheme.dll", "EnableThemeDialogTexture"), nullptr);
    EXPECT_NE(systemFunction<FARPROC>(L"wtsapi32.dll", "WTSRegisterSessionNotification"), nullptr);
    EXPECT_NE(systemFunction<FARPROC>(L"wtsapi32.dll", "WTSUnRegisterSessionNotification"), nullptr);
    EXPECT_EQ(systemFunction<FARPROC>(L"wtsapi32.dll", "NoSuchFunction"), nullptr);

    const std::wstring program = modulePath();
    const std::wstring beside = program.substr(0, program.find_last_of(L'\\') + 1) + L"libplanted_library.dll";
    // Without this file the last check would hold for the wrong reason.
    ASSERT_NE(GetFileAttributesW(beside.c_str()), INVALID_FILE_ATTRIBUTES) << "the test's own planted DLL is missing";
    EXPECT_FALSE(loadSystemLibrary(L"libplanted_library.dll"));
}

TEST(LaunchSelf, StartsThisExecutableFromAPathWithBlanks) {
    const std::wstring folder = tempFolder() + L"quillmoor launch test";
    const std::wstring copy = folder + L"\\probe copy.exe";
    const std::wstring marker = folder + L"\\started by launchSelf.txt";
    CreateDirectoryW(folder.c_str(), nullptr);
    // A marker left by an earlier run would pass for the new child's.
    DeleteFileW(marker.c_str());
    ASSERT_TRUE(CopyFileW(test::probePath().c_str(), copy.c_str(), FALSE));

    EXPECT_EQ(test::runToEnd(L"\"" + copy + L"\" launch \"" + marker + L"\""), 0);
    // launchSelf does not wait for the child.
    std::optional<std::string> started;
    // Waits at most 300 times 100 ms, 30 seconds.
    for (int i = 0; i < 300 && !started; ++i) {
        Sleep(100);
        started = test::readFileBytes(marker);
        if (started && started->empty()) started.reset();  // still being written
    }
    ASSERT_TRUE(started) << "the child never ran";
    EXPECT_EQ(CompareStringOrdinal(utf8ToWide(*started).c_str(), -1, copy.c_str(), -1, TRUE), CSTR_EQUAL);

    // The child has written its marker and ends; retry until its image is free.
    for (int i = 0; i < 100 && !DeleteFileW(copy.c_str()); ++i) Sleep(100);
    DeleteFileW(marker.c_str());
    // Only an empty folder can be removed, so both files go first.
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace quillmoor
