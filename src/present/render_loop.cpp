#include "present/render_loop.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

#include "engine/engine.h"
#include "layout/display_layout.h"
#include "present/tick_pacer.h"
#include "raster/dirty_rect.h"
#include "record/gif_recording.h"
#include "sched/scheduler.h"

namespace quillmoor {

namespace {

constexpr int32_t gdiBackend = 2;
constexpr int32_t maxAttemptsBeforeGdi = 3;
constexpr int32_t shortWaitsBeforeTimer = 8;
constexpr int64_t occludedWaitMs = 100;
constexpr int64_t recreationWaitMs = 250;
constexpr int64_t vblankRetrySeconds = 5;

std::wstring decimal(int64_t value) { return std::to_wstring(value); }

// Exception texts are ASCII in practice; each byte becomes one character.
std::wstring latin1ToWide(const char* text) {
    std::wstring wide;
    for (const char* p = text; *p; ++p) wide.push_back(wchar_t(static_cast<unsigned char>(*p)));
    return wide;
}

class RenderLoop {
public:
    RenderLoop(const RenderConfig& config, SurfaceChannel& channel, RenderPlatform& platform)
        : config_(config),
          channel_(channel),
          platform_(platform),
          prefix_(L"surface " + decimal(config.index) + L": "),
          backend_(initialBackend(config.kind, config.settings)),
          expand_(config.scheduler ? expandKernelFunction(config.scheduler->expandKernelId()) : expandOptimized),
          frequency_(std::max<int64_t>(platform.frequency(), 1)) {}

    void run() {
        if (startUp()) {
            while (frame()) {
            }
            if (recording_) endRecording(true, false);
            logStop();
        }
        presenter_.reset();
        engine_.reset();
    }

private:
    // Builds the engine and the first presenter; false when nothing can present.
    bool startUp() {
        engine_ = std::make_unique<Engine>(config_.scheduler);
        const ClientSize size = channel_.clientSize();
        seenGeneration_ = size.generation;
        width_ = size.width;
        height_ = size.height;
        dpi_ = size.dpi;
        // Read before planning: a change made meanwhile is planned for again.
        planGeneration_ = config_.scheduler ? config_.scheduler->planGeneration() : 0;
        engine_->configure(config_.settings, size.width, size.height, int32_t(size.dpi),
                           config_.kind == SurfaceKind::PreviewSurface, config_.seed);
        const DisplayLayout& layout = engine_->layout();
        platform_.log(prefix_ + L"client " + decimal(size.width) + L"x" + decimal(size.height) + L" dpi " +
                      decimal(size.dpi) + L" -> logical " + decimal(layout.logicalWidth) + L"x" +
                      decimal(layout.logicalHeight) + L" scale " + decimal(layout.scale) + L", " +
                      decimal(engine_->swarm().count()) + L" bees, seed " + decimal(config_.seed));
        logPlan();
        if (!createPresenter()) {
            channel_.setFailed();
            platform_.log(prefix_ + L"no presenter could be created");
            return false;
        }
        pacer_.reset(config_.settings.TickRateHz, platform_.now(), frequency_);
        useVBlank_ = config_.settings.VSync;
        return true;
    }

    void logPlan() {
        const ThreadPlan& plan = engine_->plan();
        platform_.log(prefix_ + L"threads sim " + decimal(plan.simThreads) + L" / raster " +
                      decimal(plan.rasterThreads) + L" (" + plan.reason + L")");
    }

    // The power source changed the profile the scheduler plans with.
    void followPlanChange() {
        if (!config_.scheduler) return;
        const uint32_t generation = config_.scheduler->planGeneration();
        if (generation == planGeneration_) return;
        planGeneration_ = generation;
        engine_->replan();
        logPlan();
    }

    bool createPresenter() {
        presenter_.reset();
        if (backend_ != gdiBackend) {
            std::unique_ptr<Presenter> d3d11 = platform_.makePresenter(PresenterKind::D3D11, expand_);
            if (d3d11 && d3d11->init(config_.window, width_, height_, config_.settings.VSync)) {
                presenter_ = std::move(d3d11);
            } else {
                d3d11.reset();
                platform_.log(prefix_ + L"Direct3D 11 unavailable, falling back to GDI");
            }
        }
        if (!presenter_) {
            std::unique_ptr<Presenter> gdi = platform_.makePresenter(PresenterKind::Gdi, expand_);
            if (gdi && gdi->init(config_.window, width_, height_, config_.settings.VSync)) presenter_ = std::move(gdi);
        }
        channel_.setStatus(presenter_ ? std::wstring(presenter_->name()) : std::wstring(L"none"));
        return presenter_ != nullptr;
    }

    // One pass of the loop; false when it leaves.
    bool frame() {
        if (channel_.stopRequested()) return false;
        if (!followResize()) return false;
        followPlanChange();
        const int64_t slack = waitForFrame();
        if (channel_.stopRequested()) return false;
        followRecordingRequests();
        const int32_t due = pacer_.ticksDue(now_, slack, maxTicksPerFrame);
        if (due > 0) {
            runTicks(due);
        } else if (!redrawPending_) {
            return true;
        }
        capture();
        present();
        return !channel_.failed();
    }

    // While recording, the ticks run in pieces that end where the
    // recording's frames do.
    void runTicks(int32_t due) {
        const std::optional<WaspPosition> wasp = waspPoint();
        while (due > 0) {
            const int32_t n = recording_ ? std::min(due, recording_->gif.ticksToNextFrame()) : due;
            const DirtyRect changed = engine_->runTicks(n, wasp);
            dirty_ = unite(dirty_, changed);
            due -= n;
            if (!recording_) continue;
            if (!recording_->gif.afterTicks(engine_->framebuffer(), engine_->palette(), n, changed)) {
                endRecording(false);
            } else if (recording_->gif.ticksRecorded() >= recordingTickLimit_) {
                endRecording(true);
            }
        }
    }

    struct Recording {
        Recording(const std::wstring& path, uint64_t id, std::unique_ptr<StagedSink> file, int32_t tickRateHz)
            : path(path), id(id), file(std::move(file)), gif(*this->file, tickRateHz) {}
        std::wstring path;
        uint64_t id;
        std::unique_ptr<StagedSink> file;
        GifRecording gif;  // after its file: destroyed first
    };

    void followRecordingRequests() {
        RecordingRequest request = channel_.takeRecordingRequest();
        if ((request.end || !request.start.empty()) && recording_) endRecording(true, false);
        if (!request.start.empty()) startRecording(request.start, request.id);
    }

    void startRecording(const std::wstring& path, uint64_t id) {
        std::unique_ptr<StagedSink> file = platform_.openRecording(path);
        if (file) {
            recording_ = std::make_unique<Recording>(path, id, std::move(file), config_.settings.TickRateHz);
            if (recording_->gif.begin(engine_->framebuffer(), engine_->palette())) {
                platform_.log(L"recording " + path + L": from tick " + decimal(int64_t(engine_->swarm().tick())));
                return;
            }
            recording_.reset();
        }
        platform_.log(L"recording " + path + L": FAILED");
        channel_.recordingEnded(id);
        platform_.recordingEnded();
    }

    // Finishes the file, or when `keep` is false (a failed write) leaves nothing of it.
    void endRecording(bool keep, bool tellWindow = true) {
        Recording& r = *recording_;
        const bool written = keep && r.gif.finish(engine_->framebuffer(), engine_->palette()) && r.file->commit();
        platform_.log(L"recording " + r.path + L": " + (written ? L"ok, " + decimal(r.gif.framesWritten()) + L" frames"
                                                              : std::wstring(L"FAILED")));
        const uint64_t id = r.id;
        recording_.reset();
        channel_.recordingEnded(id);
        if (tellWindow) platform_.recordingEnded();
    }

    // False when neither the presenter nor a new one takes the new size.
    bool followResize() {
        if (channel_.generation() == seenGeneration_) return true;
        const ClientSize size = channel_.clientSize();
        // The animation's screen has the size it began with.
        if (recording_ && (size.width != width_ || size.height != height_ || size.dpi != dpi_)) endRecording(true);
        dpi_ = size.dpi;
        width_ = size.width;
        height_ = size.height;
        engine_->resize(size.width, size.height, int32_t(size.dpi));
        if (!presenter_->resize(size.width, size.height) && !createPresenter()) {
            channel_.setFailed();
            return false;
        }
        seenGeneration_ = size.generation;
        redrawPending_ = true;
        return true;
    }

    // Sleeps until the next frame opportunity; returns the slack the pacer may look ahead.
    int64_t waitForFrame() {
        if (!useVBlank_ && config_.settings.VSync && platform_.now() >= timerUntil_) {
            useVBlank_ = true;
            shortWaits_ = 0;
            lastVBlank_.reset();
        }
        if (useVBlank_) {
            if (presenter_->waitForVBlank()) return afterVBlank();
            timerUntil_ = platform_.now() + vblankRetrySeconds * frequency_;
        }
        useVBlank_ = false;
        now_ = platform_.now();
        const int64_t ahead = pacer_.nextDeadline() - now_;
        if (ahead > 0) {
            if (platform_.armTimer(std::max<int64_t>(ahead * 10000000 / frequency_, 1))) {
                platform_.waitTimerOrWake();
            } else {
                platform_.waitWake(std::max<int64_t>(ahead * 1000 / frequency_, 1));
            }
            now_ = platform_.now();
        }
        return 0;
    }

    // Keeps the smoothed refresh interval and notices a wait that does not block.
    int64_t afterVBlank() {
        now_ = platform_.now();
        if (lastVBlank_) {
            const int64_t interval = now_ - *lastVBlank_;
            const bool tooShort = interval < frequency_ / 2000;
            shortWaits_ = tooShort ? shortWaits_ + 1 : 0;
            if (!tooShort && interval < frequency_ / 10) {
                smoothedInterval_ = smoothedInterval_ == 0 ? interval : (7 * smoothedInterval_ + interval) / 8;
            }
        }
        lastVBlank_ = now_;
        if (shortWaits_ > shortWaitsBeforeTimer) {
            useVBlank_ = false;
            timerUntil_ = now_ + vblankRetrySeconds * frequency_;
            platform_.log(prefix_ + L"vblank wait not blocking; using timer for 5 s");
        }
        return smoothedInterval_ / 2;
    }

    std::optional<WaspPosition> waspPoint() const {
        const std::optional<ClientPoint> mouse = channel_.mousePosition();
        if (!mouse) return std::nullopt;
        const std::optional<LogicalPoint> point = clientToLogical(engine_->layout(), mouse->x, mouse->y);
        if (!point) return std::nullopt;
        return WaspPosition{point->x, point->y};
    }

    void capture() {
        const std::wstring path = channel_.takeCapture();
        if (path.empty()) return;
        const bool written = platform_.writeCapture(*engine_, path, expand_);
        platform_.log(L"capture " + path + L": " + (written ? L"ok" : L"FAILED"));
    }

    // What the screen was left showing, newest first, for whoever compares
    // a picture of it taken shortly before with a capture.
    void logStop() {
        std::wstring line = prefix_ + L"stopped after " + decimal(int64_t(engine_->swarm().tick())) + L" ticks";
        const int64_t now = platform_.now();
        for (size_t i = 0; i < shownCount_; ++i) {
            const ShownFrame& frame = shown_[(shownNext_ + shown_.size() - 1 - i) % shown_.size()];
            line += (i == 0 ? L"; shown last: tick " : L", tick ") + decimal(int64_t(frame.tick)) + L" " +
                    decimal((now - frame.at) * 1000 / frequency_) + L" ms before";
        }
        platform_.log(line);
    }

    void present() {
        const int64_t before = platform_.now();
        const PresentResult result = presenter_->present(*engine_, dirty_, redrawPending_);
        const int64_t after = platform_.now();
        const double ms = double(after - before) * 1000.0 / double(frequency_);
        presentAverage_ = presentAverage_ == 0.0 ? ms : 0.05 * ms + 0.95 * presentAverage_;
        channel_.recordPresent(presentAverage_, presenter_->gpuMilliseconds());
        switch (result) {
            case PresentResult::Ok:
                dirty_ = {};
                redrawPending_ = false;
                shown_[shownNext_] = {engine_->swarm().tick(), after};
                shownNext_ = (shownNext_ + 1) % shown_.size();
                shownCount_ = std::min(shownCount_ + 1, shown_.size());
                break;
            case PresentResult::Occluded:
                dirty_ = {};
                redrawPending_ = true;
                platform_.waitWake(occludedWaitMs);
                break;
            default:  // DeviceLost, Failed: the dirty area is still owed to the new presenter
                ++attempts_;
                if (attempts_ > maxAttemptsBeforeGdi) backend_ = gdiBackend;
                platform_.log(prefix_ + L"recreating presenter (attempt " + decimal(attempts_) + L")");
                platform_.waitWake(recreationWaitMs);
                if (!createPresenter()) channel_.setFailed();
                redrawPending_ = true;
                break;
        }
    }

    const RenderConfig& config_;
    SurfaceChannel& channel_;
    RenderPlatform& platform_;
    const std::wstring prefix_;
    int32_t backend_;
    const ExpandFn expand_;
    const int64_t frequency_;

    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Presenter> presenter_;  // after the engine: destroyed first
    uint64_t seenGeneration_ = 0;
    uint32_t planGeneration_ = 0;  // of the scheduler's plan, when the engine last planned
    int32_t width_ = 0;   // the size recreations use
    int32_t height_ = 0;
    uint32_t dpi_ = 96;
    TickPacer pacer_;
    int64_t now_ = 0;
    bool redrawPending_ = true;
    int32_t attempts_ = 0;  // never reset: repeated losses end on GDI
    bool useVBlank_ = false;
    int32_t shortWaits_ = 0;
    std::optional<int64_t> lastVBlank_;
    int64_t smoothedInterval_ = 0;
    int64_t timerUntil_ = 0;
    double presentAverage_ = 0.0;
    DirtyRect dirty_{};
    const int64_t recordingTickLimit_ = int64_t(maxRecordingSeconds) * std::max(1, config_.settings.TickRateHz);
    std::unique_ptr<Recording> recording_;  // after the engine: finished while the engine exists
    struct ShownFrame {
        uint64_t tick = 0;
        int64_t at = 0;  // the counter when its present returned
    };
    std::array<ShownFrame, 8> shown_{};  // the latest frames shown, a ring
    size_t shownNext_ = 0;
    size_t shownCount_ = 0;
};

}  // namespace

int32_t initialBackend(SurfaceKind kind, const Settings& settings) {
    if (kind == SurfaceKind::PreviewSurface && settings.Backend == 0) return gdiBackend;
    return settings.Backend;
}

void runRenderLoop(const RenderConfig& config, SurfaceChannel& channel, RenderPlatform& platform) {
    std::wstring error;
    try {
        RenderLoop(config, channel, platform).run();
        return;
    } catch (const std::exception& e) {
        error = latin1ToWide(e.what());
    } catch (...) {
        error = L"unknown exception";
    }
    // The loop, its engine and presenter were destroyed by the unwinding.
    channel.setFailed();
    channel.setStatus(L"none");
    platform.log(L"surface " + decimal(config.index) + L": " + error);
}

}  // namespace quillmoor
