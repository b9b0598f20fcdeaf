#pragma once
// How a window shows the logical swarm world: integer scale, centred, with
// black borders; and the mapping back from client pixels.
#include <cstdint>
#include <optional>

#include "settings/settings.h"

namespace quillmoor {

struct DisplayLayout {
    int32_t clientWidth = 1;
    int32_t clientHeight = 1;
    int32_t logicalWidth = 1;
    int32_t logicalHeight = 1;
    int32_t scale = 1;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    bool historical = false;

    bool operator==(const DisplayLayout&) const = default;
};

struct LogicalPoint {
    int16_t x = 0;
    int16_t y = 0;
};

DisplayLayout computeLayout(int32_t clientWidth, int32_t clientHeight, int32_t dpi, bool preview,
                            const Settings& settings);
// The logical pixel under a client pixel, or nothing outside the logical area.
std::optional<LogicalPoint> clientToLogical(const DisplayLayout& layout, int32_t x, int32_t y);

}  // namespace quillmoor
