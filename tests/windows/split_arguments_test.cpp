#include "app/split_arguments.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

TEST(SplitArguments, ShellRules) {
    using List = std::vector<std::wstring>;
    EXPECT_EQ(splitArguments(nullptr), List{});
    EXPECT_EQ(splitArguments(L""), List{});
    EXPECT_EQ(splitArguments(L"/p 1234"), (List{L"/p", L"1234"}));
    EXPECT_EQ(splitArguments(L"  /s   /pending "), (List{L"/s", L"/pending"}));
    EXPECT_EQ(splitArguments(L"/capture:\"C:\\My Pictures\\a.png\" /ticks:5"),
              (List{L"/capture:C:\\My Pictures\\a.png", L"/ticks:5"}));
    // A leading quoted argument follows the argument rules, not the program-name rules.
    EXPECT_EQ(splitArguments(L"\"a b\" c"), (List{L"a b", L"c"}));
    EXPECT_EQ(splitArguments(L"a\\\"b"), (List{L"a\"b"}));
}

}  // namespace
}  // namespace quillmoor
