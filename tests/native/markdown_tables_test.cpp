/*
 * Feeds markdown texts to alignMarkdownTables and compares the whole result, so padding, alignment
 * marks, line ends and the text between tables are all pinned. Each case is used twice: its text
 * must become the aligned form, and the aligned form must come back unchanged.
 */
#include "reports/markdown_tables.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

TEST(MarkdownTables, CellsPaddedToTheirColumnsWidth) {
    const struct {
        const wchar_t* name;
        const wchar_t* text;
        // Columns are as wide as their widest cell, but at least three. The widest cell 100000
        // takes six characters, and the alignment row also fills the blank on either side, which
        // makes seven dashes and a colon.
        const wchar_t* aligned;
    } cases[] = {
        {L"numbers to the right, text to the left",
         L"| Bees | Profile | Wall \u00B5s |\n|---:|---|---:|\n| 100 | Low Power | 55.3 |\n| 100000 | Maximum | 900.0 |\n",
         L"|   Bees | Profile   | Wall \u00B5s |\n|-------:|-----------|--------:|\n|    100 | Low Power |    55.3 |\n"
         L"| 100000 | Maximum   |   900.0 |\n"},
        {L"empty cells and a narrow column keep three dashes",
         L"| Kernel | a | b |\n|---|---:|:---:|\n| AVX2 (gather) | n/a | |\n| (aborted) | | |\n",
         L"| Kernel        |   a | b   |\n|---------------|----:|:---:|\n| AVX2 (gather) | n/a |     |\n"
         L"| (aborted)     |     |     |\n"},
        {L"left and centred alignment rows stay valid",
         L"| x | y |\n|:--|:-:|\n| long text | 1 |\n",
         L"| x         | y   |\n|:----------|:---:|\n| long text | 1   |\n"},
        {L"an escaped bar stays in its cell",
         L"| a \\| b | c |\n|---|---|\n| 1 | 2 |\n",
         L"| a \\| b | c   |\n|--------|-----|\n| 1      | 2   |\n"},
        {L"text around tables and two tables apart",
         L"# Title\n\n| a |\n|---:|\n| 12345 |\n\nbetween\n| b |\n|---|\n| 1 |\nend",
         L"# Title\n\n|     a |\n|------:|\n| 12345 |\n\nbetween\n| b   |\n|-----|\n| 1   |\nend"},
        {L"a table without an alignment row is padded alone",
         L"| a | bb |\n| ccc | d |\n", L"| a   | bb  |\n| ccc | d   |\n"},
        {L"no table", L"* list | item\n|not a row\n", L"* list | item\n|not a row\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alignMarkdownTables(c.text), c.aligned) << testing::PrintToString(std::wstring(c.name));
        // Padding must not count towards the width, or a table would grow with each pass.
        EXPECT_EQ(alignMarkdownTables(c.aligned), c.aligned) << "aligned again: " << testing::PrintToString(std::wstring(c.name));
    }
}

}  // namespace
}  // namespace quillmoor
