#pragma once
// Markdown tables that line up in a fixed-pitch font as well as in a viewer.
#include <string>
#include <string_view>

namespace quillmoor {

// Every table of the text (a run of lines that start and end with "|") with
// each cell padded to its column's width: right-aligned columns ("---:") to
// the right, the others to the left, and the alignment row drawn to the same
// width. Cells keep their text; everything outside tables is left as it is.
// Aligning an aligned text changes nothing.
std::wstring alignMarkdownTables(std::wstring_view text);

}  // namespace quillmoor
