#pragma once
#include "app/command_line.h"

namespace quillmoor {

// The swarm in an ordinary window (F11 full screen, F12 picture, mouse wasp):
// 0 after the window closed, 1 when it cannot be created.
int runWatch(const CommandLine& commandLine);

}  // namespace quillmoor
