#pragma once
#include <cstdint>
#include <string>

namespace quillmoor {

struct CaptureOptions {
    std::wstring path;  // .png, or .gif for a recording
    int32_t ticks = 600;
    int32_t width = 0;  // 0: the historical size
    int32_t height = 0;
    bool pending = false;
    // The world that MonitorMode 3 makes on the current monitors, or with a
    // width and height a world of that size.
    bool span = false;
};

// Renders the requested ticks headless and writes the last frame as a PNG:
// exit code 0 when the file was written, 2 otherwise.
int runCapture(const CaptureOptions& options);

}  // namespace quillmoor
