#pragma once
#include "app/command_line.h"

namespace quillmoor {

// Runs the front end of the command line's mode and returns the process exit code.
int runLaunchMode(const CommandLine& commandLine);

}  // namespace quillmoor
