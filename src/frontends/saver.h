#pragma once
#include <cstdint>

namespace quillmoor {

struct SaverOptions {
    bool pending = false;  // the settings not yet applied in the dialog
};

// The full-screen screen saver (/s): a window on every monitor, a swarm on
// each chosen one, closed by the user's first input. Exit code 0, or 1 when
// no window could be created.
int runSaver(const SaverOptions& options);

}  // namespace quillmoor
