#pragma once
// What a surface's UI thread and its render thread share: the latest client
// size with a generation counter, the mouse-wasp position as one word, the
// pending capture path, the recording requests, the stop request, the
// failure flag, the presenter's name and the frame statistics. Any thread may call the UI-side operations.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace quillmoor {

struct ClientPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// x in the upper 32 bits, y in the lower; kNoMouse when inactive.
inline constexpr int64_t kNoMouse = INT64_MIN;
int64_t encodeMouse(bool active, int32_t x, int32_t y);
std::optional<ClientPoint> decodeMouse(int64_t word);

// What the UI asked of the recording since the render thread last looked:
// to end the one under way, to start one into `start` (non-empty), or both.
struct RecordingRequest {
    bool end = false;
    std::wstring start;
    uint64_t id = 0;  // of the start, for recordingEnded
};

struct ClientSize {
    uint64_t generation = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t dpi = 96;
};

class SurfaceChannel {
public:
    // UI side.
    // Stores the size without announcing it: the render thread reads it at start-up.
    void storeClientSize(int32_t width, int32_t height, uint32_t dpi);
    // Stores the size, then announces it with a new generation.
    void setClientSize(int32_t width, int32_t height, uint32_t dpi);
    void setMousePosition(bool active, int32_t x, int32_t y);
    // A later request before the render thread took it replaces the earlier one.
    void requestCapture(const std::wstring& path);
    // Asks for a recording into path, or for the end of the one asked for
    // before; true when a recording is now wanted.
    bool toggleRecording(const std::wstring& path);
    void endRecording();
    // From the request of a recording until the render thread ended it (on
    // request, at its time limit or on a failure).
    bool recording() const;
    void requestStop();
    // A new tick rate (ticks/s, clamped to the setting's 1 .. 1000) from the
    // next frame on; the swarm goes on as it is.
    void setTickRate(int32_t hz);
    std::wstring presenterName() const;
    bool failed() const;
    uint64_t framesPresented() const;
    uint64_t ticksRun() const;
    double presentMsAverage() const;
    double gpuMs() const;

    // Render-thread side.
    uint64_t generation() const;
    // The generation is read before the sizes: sizes are written before the
    // increment, so a size published after that read is seen again next time.
    ClientSize clientSize() const;
    std::optional<ClientPoint> mousePosition() const;
    // Empty when nothing is pending.
    std::wstring takeCapture();
    RecordingRequest takeRecordingRequest();
    // The recording of that start is over, or never began.
    void recordingEnded(uint64_t id);
    bool stopRequested() const;
    // The rate last asked for with setTickRate, or 0 when none was.
    int32_t tickRate() const;
    void setFailed();
    void setStatus(const std::wstring& text);
    void recordPresent(double averageMs, double gpuMs);
    void recordTicks(int32_t n);

private:
    std::atomic<uint64_t> resizeGeneration_{0};
    std::atomic<int32_t> clientWidth_{0};
    std::atomic<int32_t> clientHeight_{0};
    std::atomic<uint32_t> dpi_{96};
    std::atomic<int64_t> mouse_{kNoMouse};
    std::atomic<bool> stop_{false};
    std::atomic<int32_t> tickRate_{0};
    std::atomic<bool> failed_{false};
    std::atomic<uint64_t> framesPresented_{0};
    std::atomic<uint64_t> ticksRun_{0};
    std::atomic<double> presentMsAverage_{0.0};
    std::atomic<double> gpuMs_{-1.0};
    mutable std::mutex captureMutex_;
    std::wstring capturePath_;
    mutable std::mutex recordingMutex_;
    std::atomic<bool> recordingWanted_{false};
    RecordingRequest recordingRequest_;
    uint64_t lastRecordingId_ = 0;
    mutable std::mutex statusMutex_;
    std::wstring status_ = L"(starting)";
};

}  // namespace quillmoor
