#pragma once
#include <cstdint>

namespace quillmoor {

struct WatchOptions {
    int32_t monitor = -1;  // -1: the selected monitor, else the pointer's
    bool fullScreen = false;
    bool pending = false;
};

// The swarm in an ordinary window (F11 full screen, F12 picture, mouse wasp):
// 0 after the window closed, 1 when it cannot be created.
int runWatch(const WatchOptions& options);

}  // namespace quillmoor
