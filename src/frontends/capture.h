#pragma once
#include "app/command_line.h"

namespace quillmoor {

// Renders the requested ticks headless and writes the last frame as a PNG:
// exit code 0 when the file was written, 2 otherwise.
int runCapture(const CommandLine& commandLine);

}  // namespace quillmoor
