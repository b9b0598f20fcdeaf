/*
 * Checks formatWindowsVersion against a table of version numbers and the exact wide text expected
 * for each. Under 10.0 the build number decides the name: 21999 still reads Windows 10, while
 * 22000 reads Windows 11. Pairs that get no name of their own, such as 5.2 and 11.0, come out as
 * plain "Windows" followed by the numbers.
 */
#include "common/windows_version.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

TEST(WindowsVersion, NamedFromMajorAndMinorNumber) {
    const struct {
        uint32_t major, minor, build, revision;
        const wchar_t* text;
    } cases[] = {
        {6, 1, 7601, 0, L"Windows 7 6.1 build 7601.0"},
        {6, 2, 9200, 16384, L"Windows 8 6.2 build 9200.16384"},
        {6, 3, 9600, 20778, L"Windows 8.1 6.3 build 9600.20778"},
        {6, 0, 6002, 0, L"Windows Vista 6.0 build 6002.0"},
        {10, 0, 19045, 5011, L"Windows 10 10.0 build 19045.5011"},
        {10, 0, 21999, 1, L"Windows 10 10.0 build 21999.1"},
        {10, 0, 22000, 0, L"Windows 11 10.0 build 22000.0"},
        {10, 0, 22631, 4602, L"Windows 11 10.0 build 22631.4602"},
        // A build number alone does not make a 6.1 system Windows 11.
        {6, 1, 22000, 0, L"Windows 7 6.1 build 22000.0"},
        {5, 2, 3790, 0, L"Windows 5.2 build 3790.0"},
        {11, 0, 30000, 1, L"Windows 11.0 build 30000.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatWindowsVersion(c.major, c.minor, c.build, c.revision), c.text);
}

}  // namespace
}  // namespace quillmoor
