#pragma once
// What one tick's erase and draw read from the swarm's history: the wasp's
// last three positions and, per bee, the newest segment (history rows 0 to 1)
// and the oldest visible one (rows trail to trail + 1).
#include <cstdint>

namespace quillmoor {

// Bee i's segment runs from (fromX[i], fromY[i]) to (toX[i], toY[i]).
struct SegmentRows {
    const int16_t* fromX = nullptr;
    const int16_t* fromY = nullptr;
    const int16_t* toX = nullptr;
    const int16_t* toY = nullptr;
};

struct SegmentView {
    int16_t waspX[3] = {};  // now, one and two ticks ago
    int16_t waspY[3] = {};
    SegmentRows newBees;
    SegmentRows oldBees;  // with trail 1 its start is the new segments' end
    int64_t count = 0;
    int32_t trail = 1;
    uint64_t tick = 0;  // ticks finished before the one drawn
};

}  // namespace quillmoor
