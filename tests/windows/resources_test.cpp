// Checks the resources of the built program, which sits next to this test.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test loads the program file afresh in SetUp and releases it in TearDown. A fatal failure in
// SetUp skips the test body, so the tests use module_ unchecked.
class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring program(path);
        // The index plus one keeps the backslash: C:\out\test.exe becomes C:\out\Quillmoor.scr.
        program = program.substr(0, program.find_last_of(L'\\') + 1) + L"Quillmoor.scr";
        // Loaded as data, the program neither runs nor has its imports resolved, but the resource
        // functions can still read it.
        module_ = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "cannot load Quillmoor.scr, error " << GetLastError();
    }
    void TearDown() override {
        // TearDown runs even after SetUp has failed, when there is nothing to free.
        if (module_) FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, IconStringVersionAndManifest) {
    EXPECT_NE(FindResourceW(module_, MAKEINTRESOURCEW(100), RT_GROUP_ICON), nullptr);
    wchar_t name[64] = {};
    EXPECT_GT(LoadStringW(module_, 1, name, 64), 0);
    EXPECT_STREQ(name, L"Quillmoor");
    EXPECT_NE(FindResourceW(module_, MAKEINTRESOURCEW(1), RT_MANIFEST), nullptr);

    HRSRC version = FindResourceW(module_, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    ASSERT_NE(version, nullptr);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module_, version)));
    ASSERT_NE(data, nullptr);
    // The fixed record follows the "VS_VERSION_INFO" key, aligned to 4 bytes.
    const BYTE* end = data + SizeofResource(module_, version);
    const VS_FIXEDFILEINFO* fixed = nullptr;
    // The bound leaves room for a whole record before the signature is read; without a match,
    // fixed stays null and the assertion below stops the test.
    for (const BYTE* p = data; p + sizeof(VS_FIXEDFILEINFO) <= end; p += 4) {
        if (reinterpret_cast<const VS_FIXEDFILEINFO*>(p)->dwSignature == 0xFEEF04BD) {
            fixed = reinterpret_cast<const VS_FIXEDFILEINFO*>(p);
            break;
        }
    }
    ASSERT_NE(fixed, nullptr);
    // The high word is the major number and the low word the minor: 0x00010001 is 1.1.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
}

TEST_F(ProgramResources, ManifestAsksForDpiAwarenessAndCommonControls6) {
    HRSRC manifest = FindResourceW(module_, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(manifest, nullptr);
    const char* text = static_cast<const char*>(LockResource(LoadResource(module_, manifest)));
    // A resource has no terminating null, so the length has to come from its size.
    const std::string xml(text, SizeofResource(module_, manifest));
    EXPECT_NE(xml.find("PerMonitorV2"), std::string::npos);
    EXPECT_NE(xml.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(xml.find("longPathAware"), std::string::npos);
    EXPECT_NE(xml.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
}

}  // namespace
