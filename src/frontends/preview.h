#pragma once
#include <cstdint>

namespace quillmoor {

struct PreviewOptions {
    uint64_t parentWindow = 0;  // the control panel's preview window
};

// A live swarm in a child of the control panel's preview window until that
// window goes: 0 then, 1 when the parent is not a window or the child cannot be made.
int runPreview(const PreviewOptions& options);

}  // namespace quillmoor
