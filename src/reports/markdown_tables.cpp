/*
 * Rewrites the tables of a text so that their columns line up. The text is read once, line by
 * line: lines outside a table are copied straight away, while table rows are held back until their
 * run ends, because a column's width is known only after its last row. appendTable then splits the
 * held rows into cells, measures them and writes them out. Rows and cells are views into the
 * caller's text, so that text must stay alive and unchanged during the call.
 */
#include "reports/markdown_tables.h"

#include <algorithm>
#include <vector>

namespace quillmoor {

namespace {

// None is kept apart from Left, although both pad alike, so that a plain "---" does not gain a
// colon when it is redrawn.
enum class Alignment { None, Left, Centre, Right };

// A column of three dashes at least keeps every alignment row valid.
constexpr size_t minimumWidth = 3;

// At least two characters, so that a lone bar cannot count as both the opening and the closing
// one.
bool isTableRow(std::wstring_view line) {
    return line.size() >= 2 && line.front() == L'|' && line.back() == L'|';
}

std::wstring_view trimmed(std::wstring_view cell) {
    const size_t first = cell.find_first_not_of(L' ');
    if (first == std::wstring_view::npos) return {};
    return cell.substr(first, cell.find_last_not_of(L' ') - first + 1);
}

// The cells between the outer bars; an escaped bar belongs to its cell.
std::vector<std::wstring_view> cellsOf(std::wstring_view row) {
    std::vector<std::wstring_view> cells;
    // Starts behind the opening bar. Each later bar closes a cell, the last one included, so
    // "|a|b|" gives two cells and "||" gives one empty cell.
    size_t start = 1;
    for (size_t i = 1; i < row.size(); ++i) {
        // Steps over the character after a backslash as well: "|a\|b|c|" yields the cells "a\|b"
        // and "c", with the backslash kept.
        if (row[i] == L'\\') {
            ++i;
            continue;
        }
        if (row[i] != L'|') continue;
        cells.push_back(trimmed(row.substr(start, i - start)));
        start = i + 1;
    }
    return cells;
}

bool isAlignmentCell(std::wstring_view cell) {
    if (cell.empty()) return false;
    // The comparison counts as 0 or 1 and so drops at most one colon at each end: ":---:" becomes
    // "---:" and then "---". A lone ":" leaves nothing and is refused.
    const std::wstring_view dashes = cell.substr(cell.front() == L':', cell.size() - (cell.front() == L':'));
    const std::wstring_view inner = dashes.substr(0, dashes.size() - (!dashes.empty() && dashes.back() == L':'));
    return !inner.empty() && inner.find_first_not_of(L'-') == std::wstring_view::npos;
}

bool isAlignmentRow(const std::vector<std::wstring_view>& cells) {
    // all_of is true for an empty list, hence the separate test.
    return !cells.empty() && std::all_of(cells.begin(), cells.end(), isAlignmentCell);
}

Alignment alignmentOf(std::wstring_view cell) {
    // Needs a cell that is not empty, which isAlignmentRow has made sure of.
    const bool left = cell.front() == L':', right = cell.size() > 1 && cell.back() == L':';
    if (left && right) return Alignment::Centre;
    if (right) return Alignment::Right;
    return left ? Alignment::Left : Alignment::None;
}

// Width 5 aligned right gives seven characters, "------:". The minimum width leaves room for a
// colon at both ends.
std::wstring alignmentCell(Alignment alignment, size_t width) {
    // The cell spans the text's width and its two blanks.
    std::wstring cell(width + 2, L'-');
    if (alignment == Alignment::Left || alignment == Alignment::Centre) cell.front() = L':';
    if (alignment == Alignment::Right || alignment == Alignment::Centre) cell.back() = L':';
    return cell;
}

std::wstring paddedCell(std::wstring_view text, Alignment alignment, size_t width) {
    // The minimum keeps the unsigned subtraction from wrapping round when the text is longer than
    // the width. Centred text is padded on the right like left-aligned text.
    const std::wstring padding(width - std::min(width, text.size()), L' ');
    return alignment == Alignment::Right ? padding + std::wstring(text) : std::wstring(text) + padding;
}

void appendTable(std::wstring& out, const std::vector<std::wstring_view>& rows) {
    std::vector<std::vector<std::wstring_view>> cells;
    for (const std::wstring_view row : rows) cells.push_back(cellsOf(row));
    size_t columns = 0;
    for (const auto& row : cells) columns = std::max(columns, row.size());
    std::vector<size_t> widths(columns, minimumWidth);
    std::vector<Alignment> alignments(columns, Alignment::None);
    // One entry for each row handled so far, so a size of 1 in the loop means that the second row
    // is at hand.
    std::vector<bool> alignmentRows;
    for (const auto& row : cells) {
        // Only the row under the header says how columns align.
        const bool alignmentRow = alignmentRows.size() == 1 && isAlignmentRow(row);
        alignmentRows.push_back(alignmentRow);
        for (size_t c = 0; c < row.size(); ++c) {
            // An alignment row does not count towards the width, since it is redrawn: overlong
            // dashes shrink to fit the text.
            if (alignmentRow)
                alignments[c] = alignmentOf(row[c]);
            else
                widths[c] = std::max(widths[c], row[c].size());
        }
    }
    for (size_t r = 0; r < cells.size(); ++r) {
        out += L'|';
        // Goes by the row's own cells, so a row shorter than the others stays short.
        for (size_t c = 0; c < cells[r].size(); ++c) {
            if (alignmentRows[r])
                out += alignmentCell(alignments[c], widths[c]);
            else
                out += L' ' + paddedCell(cells[r][c], alignments[c], widths[c]) + L' ';
            out += L'|';
        }
        out += L'\n';
    }
}

}  // namespace

std::wstring alignMarkdownTables(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 4);
    std::vector<std::wstring_view> table;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(L'\n', start);
        const std::wstring_view line = text.substr(start, end == std::wstring_view::npos ? end : end - start);
        const bool lineEnded = end != std::wstring_view::npos;
        start = lineEnded ? end + 1 : text.size();
        // A last line without a line feed is copied as it is, because appendTable ends each row
        // with one and would add to the text.
        if (isTableRow(line) && lineEnded) {
            table.push_back(line);
            continue;
        }
        // The held rows have to go out before the line that ended them, or the text would change
        // order.
        if (!table.empty()) appendTable(out, table);
        table.clear();
        out += line;
        if (lineEnded) out += L'\n';
    }
    // A text that ends with a table still has its rows waiting here.
    if (!table.empty()) appendTable(out, table);
    return out;
}

}  // namespace quillmoor
