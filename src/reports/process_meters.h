#pragma once
// Windows only: what the running process has used so far.
#include <cstdint>

namespace quillmoor {

// Kernel plus user time of every thread of the process, in seconds.
double processCpuSeconds();
// The process's commit charge in bytes: its private usage, or where that
// reads 0 (as under Wine) its page-file usage, which Windows reports as the same.
int64_t processPrivateBytes();

}  // namespace quillmoor
