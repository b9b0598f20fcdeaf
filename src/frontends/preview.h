#pragma once
#include "app/command_line.h"

namespace quillmoor {

// A live swarm in a child of the control panel's preview window until that
// window goes: 0 then, 1 when the parent is not a window or the child cannot be made.
int runPreview(const CommandLine& commandLine);

}  // namespace quillmoor
