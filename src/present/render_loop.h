#pragma once
// The render thread's work, from building the engine to tearing it down:
// the presenter with its fallback and recreation, resizes, the choice between
// the vertical blank and the pacing timer, the ticks, captures, recordings
// and presents.
// Every operating-system service comes through RenderPlatform, so the whole
// loop runs in native tests with a scripted clock and presenters.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "present/presenter.h"
#include "present/surface.h"
#include "present/surface_channel.h"
#include "raster/expand_kernels.h"
#include "settings/settings.h"

namespace quillmoor {

class Engine;
class Scheduler;

enum class PresenterKind { D3D11, Gdi };

class RenderPlatform {
public:
    virtual ~RenderPlatform() = default;
    // The performance counter and its ticks per second.
    virtual int64_t now() = 0;
    virtual int64_t frequency() = 0;
    // Arms the pacing timer to fire due100ns (100 ns units) from now; false
    // when there is no timer or it cannot be armed.
    virtual bool armTimer(int64_t due100ns) = 0;
    // Sleeps until the armed timer fires or the wake event is signalled.
    virtual void waitTimerOrWake() = 0;
    // Sleeps until the wake event is signalled, at most ms milliseconds.
    virtual void waitWake(int64_t ms) = 0;
    // A presenter not yet initialised, or null.
    virtual std::unique_ptr<Presenter> makePresenter(PresenterKind kind, ExpandFn expand) = 0;
    // 0 when the picture was written, else why not (a system error code).
    virtual uint32_t writeCapture(const Engine& engine, const std::wstring& path, ExpandFn expand) = 0;
    // The file of a recording; its error() is not 0 when it cannot be created.
    virtual std::unique_ptr<StagedSink> openRecording(const std::wstring& path) = 0;
    // Tells the window that a recording ended without its asking.
    virtual void recordingEnded() = 0;
    // Tells the window whether the picture it asked for was written.
    virtual void captureEnded(bool written) = 0;
    // A file that could not be written, with the system's reason, where the
    // user will see it (the log, standard error).
    virtual void reportFileFailure(const wchar_t* subsystem, const std::wstring& path, uint32_t code) = 0;
    // Tells one window of a world that nothing presents on it any more.
    virtual void windowAbandoned(WindowHandle window) = 0;
    virtual void log(const std::wstring& line) = 0;
};

struct RenderConfig {
    WindowHandle window = nullptr;
    SurfaceKind kind = SurfaceKind::SaverSurface;
    Settings settings;
    uint32_t seed = 0;
    const Scheduler* scheduler = nullptr;
    int32_t index = 0;
    // Empty: the engine fits the window's client size. Otherwise one world
    // behind all these windows (window is the first of them): the engine is
    // configured at the world's size, each window presents its part through
    // its own presenter, and the first one that can present sets the pace.
    std::vector<SpanWindow> span;
};

inline constexpr int32_t maxTicksPerFrame = 8;
// A recording ends by itself after this much of the animation.
inline constexpr int32_t maxRecordingSeconds = 60;

// The Backend value a surface starts with: the preview never tries Direct3D 11 on its own.
int32_t initialBackend(SurfaceKind kind, const Settings& settings);

// Runs until a stop request or a failure. Whatever it throws is logged and
// marks the surface failed; the engine and presenter are gone on return.
void runRenderLoop(const RenderConfig& config, SurfaceChannel& channel, RenderPlatform& platform);

}  // namespace quillmoor
