#pragma once
// A half-open rectangle of logical pixels: columns x0 .. x1 - 1, rows y0 .. y1 - 1.
#include <algorithm>
#include <cstdint>

namespace quillmoor {

struct DirtyRect {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
    bool operator==(const DirtyRect&) const = default;
};

// The smallest rectangle holding both; an empty operand is ignored, and two
// empty operands give the all-zero rectangle.
inline DirtyRect unite(const DirtyRect& a, const DirtyRect& b) {
    if (a.empty()) return b.empty() ? DirtyRect{} : b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace quillmoor
