#include "present/render_loop.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

#include "engine/engine.h"
#include "layout/display_layout.h"
#include "layout/span_world.h"
#include "present/presenter_rules.h"
#include "present/tick_pacer.h"
#include "raster/dirty_region.h"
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

// The latest frames a window showed, a ring.
class ShownFrames {
public:
    void add(uint64_t tick, int64_t at) {
        frames_[next_] = {tick, at};
        next_ = (next_ + 1) % frames_.size();
        count_ = std::min(count_ + 1, frames_.size());
    }
    // Newest first, as "tick T M ms before" after the given lead for the first.
    std::wstring describe(const std::wstring& lead, int64_t now, int64_t frequency) const {
        std::wstring text;
        for (size_t i = 0; i < count_; ++i) {
            const Frame& frame = frames_[(next_ + frames_.size() - 1 - i) % frames_.size()];
            text += (i == 0 ? lead + L"tick " : L", tick ") + decimal(int64_t(frame.tick)) + L" " +
                    decimal((now - frame.at) * 1000 / frequency) + L" ms before";
        }
        return text;
    }

private:
    struct Frame {
        uint64_t tick = 0;
        int64_t at = 0;  // the counter when its present returned
    };
    std::array<Frame, 8> frames_{};
    size_t next_ = 0;
    size_t count_ = 0;
};

// One window the loop presents on, with its own presenter and what it still owes.
struct Output {
    WindowHandle window = nullptr;
    std::optional<DisplayLayout> view;  // a part of a larger world; none: the engine's own layout
    DirtyRect part{};                   // the world pixels the view shows
    std::wstring prefix;                // of its log lines
    int32_t width = 0;                  // the size recreations use
    int32_t height = 0;
    bool vsync = false;
    int32_t backend = 0;
    int32_t attempts = 0;  // never reset: repeated losses end on GDI
    std::unique_ptr<Presenter> presenter;
    bool redrawPending = true;
    DirtyRegion dirty;  // in world pixels, within the part
    bool failed = false;
    ShownFrames shown;
};

class RenderLoop {
public:
    RenderLoop(const RenderConfig& config, SurfaceChannel& channel, RenderPlatform& platform)
        : config_(config),
          channel_(channel),
          platform_(platform),
          prefix_(L"surface " + decimal(config.index) + L": "),
          expand_(config.scheduler ? expandKernelFunction(config.scheduler->expandKernelId()) : expandOptimized),
          frequency_(std::max<int64_t>(platform.frequency(), 1)) {}

    void run() {
        if (startUp()) {
            while (frame()) {
            }
            if (recording_) endRecording(true, false);
            logStop();
        }
        // Newest first.
        for (auto o = outputs_.rbegin(); o != outputs_.rend(); ++o) o->presenter.reset();
        engine_.reset();
    }

private:
    // Builds the engine and the first presenters; false when nothing can present.
    bool startUp() {
        engine_ = std::make_unique<Engine>(config_.scheduler);
        if (config_.span.empty() ? !startOneWindow() : !startSpan()) {
            channel_.setFailed();
            platform_.log(prefix_ + L"no presenter could be created");
            return false;
        }
        tickRate_ = config_.settings.TickRateHz;
        pacer_.reset(tickRate_, platform_.now(), frequency_);
        useVBlank_ = config_.settings.VSync;
        return true;
    }

    bool startOneWindow() {
        const ClientSize size = channel_.clientSize();
        seenGeneration_ = size.generation;
        dpi_ = size.dpi;
        readPlanGeneration();
        engine_->configure(config_.settings, size.width, size.height, int32_t(size.dpi),
                           config_.kind == SurfaceKind::PreviewSurface, config_.seed);
        const DisplayLayout& layout = engine_->layout();
        platform_.log(prefix_ + L"client " + decimal(size.width) + L"x" + decimal(size.height) + L" dpi " +
                      decimal(size.dpi) + L" -> logical " + decimal(layout.logicalWidth) + L"x" +
                      decimal(layout.logicalHeight) + L" scale " + decimal(layout.scale) + L", " +
                      decimal(engine_->swarm().count()) + L" bees, seed " + decimal(config_.seed));
        logPlan();
        Output& o = outputs_.emplace_back();
        o.window = config_.window;
        o.prefix = prefix_;
        o.width = size.width;
        o.height = size.height;
        o.vsync = config_.settings.VSync;
        o.backend = initialBackend(config_.kind, config_.settings);
        return createPresenter(o);
    }

    // Every window of the world gets its presenter; one that cannot is black
    // while the others go on.
    bool startSpan() {
        const DisplayLayout& world = config_.span.front().layout;
        readPlanGeneration();
        engine_->configure(spanEngineSettings(config_.settings), world.logicalWidth, world.logicalHeight, 96, false,
                           config_.seed);
        platform_.log(prefix_ + L"world " + decimal(engine_->layout().logicalWidth) + L"x" +
                      decimal(engine_->layout().logicalHeight) + L" scale " + decimal(world.scale) + L" across " +
                      decimal(int64_t(config_.span.size())) + L" windows, " + decimal(engine_->swarm().count()) +
                      L" bees, seed " + decimal(config_.seed));
        logPlan();
        outputs_.reserve(config_.span.size());
        for (const SpanWindow& w : config_.span) {
            Output& o = outputs_.emplace_back();
            o.window = w.window;
            o.view = w.layout;
            o.part = clipToImage(visibleLogical(w.layout), engine_->framebuffer().width(),
                                 engine_->framebuffer().height());
            o.prefix = prefix_ + L"window " + decimal(int64_t(outputs_.size())) + L": ";
            o.width = w.layout.clientWidth;
            o.height = w.layout.clientHeight;
            // The first window waits for its vertical blank; the others must
            // not, or each would add a refresh period to every tick.
            o.vsync = config_.settings.VSync && outputs_.size() == 1;
            o.backend = initialBackend(config_.kind, config_.settings);
            platform_.log(o.prefix + L"client " + decimal(o.width) + L"x" + decimal(o.height) + L" shows " +
                          decimal(o.part.x0) + L"," + decimal(o.part.y0) + L"-" + decimal(o.part.x1) + L"," +
                          decimal(o.part.y1));
            if (!createPresenter(o)) abandon(o);
        }
        return clockOutput() != nullptr;
    }

    void logPlan() {
        const ThreadPlan& plan = engine_->plan();
        platform_.log(prefix_ + L"threads sim " + decimal(plan.simThreads) + L" / raster " +
                      decimal(plan.rasterThreads) + L" (" + plan.reason + L")");
    }

    // Read before planning: a change made meanwhile is planned for again.
    void readPlanGeneration() { planGeneration_ = config_.scheduler ? config_.scheduler->planGeneration() : 0; }

    // The power source changed the profile the scheduler plans with.
    void followPlanChange() {
        if (!config_.scheduler) return;
        const uint32_t generation = config_.scheduler->planGeneration();
        if (generation == planGeneration_) return;
        planGeneration_ = generation;
        engine_->replan();
        logPlan();
    }

    // The pacing starts afresh from now at a new rate.
    void followTickRate() {
        const int32_t hz = channel_.tickRate();
        if (hz == 0 || hz == tickRate_) return;
        tickRate_ = hz;
        pacer_.reset(hz, platform_.now(), frequency_);
    }

    bool createPresenter(Output& o) {
        o.presenter.reset();
        if (o.backend != gdiBackend) {
            std::unique_ptr<Presenter> d3d11 = platform_.makePresenter(PresenterKind::D3D11, expand_);
            if (d3d11 && d3d11->init(o.window, o.width, o.height, o.vsync)) {
                o.presenter = std::move(d3d11);
            } else {
                d3d11.reset();
                platform_.log(o.prefix + L"Direct3D 11 unavailable, falling back to GDI");
            }
        }
        if (!o.presenter) {
            std::unique_ptr<Presenter> gdi = platform_.makePresenter(PresenterKind::Gdi, expand_);
            if (gdi && gdi->init(o.window, o.width, o.height, o.vsync)) o.presenter = std::move(gdi);
        }
        const Output* clock = clockOutput();
        channel_.setStatus(clock ? std::wstring(clock->presenter->name()) : std::wstring(L"none"));
        return o.presenter != nullptr;
    }

    // A window of a world without a presenter goes black while the others go on.
    void abandon(Output& o) {
        o.presenter.reset();
        o.failed = true;
        if (o.view) platform_.windowAbandoned(o.window);
    }

    // The surface has failed when no window is left.
    void failOutput(Output& o) {
        abandon(o);
        if (!clockOutput()) {
            channel_.setFailed();
            channel_.setStatus(L"none");
        }
    }

    // The window whose vertical blank and presents pace the loop.
    Output* clockOutput() {
        for (Output& o : outputs_)
            if (o.presenter) return &o;
        return nullptr;
    }

    // One pass of the loop; false when it leaves.
    bool frame() {
        if (channel_.stopRequested()) return false;
        if (!followResize()) return false;
        followPlanChange();
        followTickRate();
        const int64_t slack = waitForFrame();
        if (channel_.stopRequested()) return false;
        followRecordingRequests();
        const int32_t due = pacer_.ticksDue(now_, slack, maxTicksPerFrame);
        if (due > 0) {
            runTicks(due);
        } else if (std::none_of(outputs_.begin(), outputs_.end(), [](const Output& o) { return o.redrawPending; })) {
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
            const DirtyRect changed = engine_->runTicks(n, wasp, &changedRegion_);
            channel_.recordTicks(n);
            for (Output& o : outputs_) {
                if (o.view) o.dirty.unite(changedRegion_, o.part);
                else o.dirty.unite(changedRegion_);
            }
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
        const uint32_t error = file ? file->error() : 0;
        if (file && error == 0) {
            recording_ = std::make_unique<Recording>(path, id, std::move(file), config_.settings.TickRateHz);
            if (recording_->gif.begin(engine_->framebuffer(), engine_->palette())) {
                platform_.log(L"recording " + path + L": from tick " + decimal(int64_t(engine_->swarm().tick())));
                return;
            }
            recording_.reset();
        }
        platform_.log(L"recording " + path + L": FAILED");
        if (error != 0) platform_.reportFileFailure(L"recording", path, error);
        channel_.recordingEnded(id);
        platform_.recordingEnded();
    }

    // Finishes the file, or when `keep` is false (a failed write) leaves nothing of it.
    void endRecording(bool keep, bool tellWindow = true) {
        Recording& r = *recording_;
        const bool written = keep && r.gif.finish(engine_->framebuffer(), engine_->palette()) && r.file->commit();
        platform_.log(L"recording " + r.path + L": " + (written ? L"ok, " + decimal(r.gif.framesWritten()) + L" frames"
                                                              : std::wstring(L"FAILED")));
        if (!written && r.file->error() != 0) platform_.reportFileFailure(L"recording", r.path, r.file->error());
        const uint64_t id = r.id;
        recording_.reset();
        channel_.recordingEnded(id);
        if (tellWindow) platform_.recordingEnded();
    }

    // False when neither the presenter nor a new one takes the new size.
    // A world's windows keep their size: a display change builds a new world.
    bool followResize() {
        if (!config_.span.empty() || channel_.generation() == seenGeneration_) return true;
        Output& o = outputs_.front();
        const ClientSize size = channel_.clientSize();
        // The animation's screen has the size it began with.
        if (recording_ && (size.width != o.width || size.height != o.height || size.dpi != dpi_)) endRecording(true);
        dpi_ = size.dpi;
        o.width = size.width;
        o.height = size.height;
        engine_->resize(size.width, size.height, int32_t(size.dpi));
        if (!o.presenter->resize(size.width, size.height) && !createPresenter(o)) {
            failOutput(o);
            return false;
        }
        seenGeneration_ = size.generation;
        o.redrawPending = true;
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
            if (clockOutput()->presenter->waitForVBlank()) return afterVBlank();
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
        const uint32_t error = platform_.writeCapture(*engine_, path, expand_);
        platform_.log(L"capture " + path + L": " + (error == 0 ? L"ok" : L"FAILED"));
        if (error != 0) platform_.reportFileFailure(L"capture", path, error);
        platform_.captureEnded(error == 0);
    }

    // What the screen was left showing, newest first, for whoever compares
    // a picture of it taken shortly before with a capture.
    // A world's windows each name theirs, numbered from 1.
    void logStop() {
        std::wstring line = prefix_ + L"stopped after " + decimal(int64_t(engine_->swarm().tick())) + L" ticks";
        const int64_t now = platform_.now();
        if (config_.span.empty()) {
            line += outputs_.front().shown.describe(L"; shown last: ", now, frequency_);
        } else {
            for (size_t i = 0; i < outputs_.size(); ++i)
                line += outputs_[i].shown.describe(L"; window " + decimal(int64_t(i + 1)) + L" shown last: ", now,
                                                   frequency_);
        }
        platform_.log(line);
    }

    // A window onto a world presents only when its part changed. The copies
    // are shown once all windows have made theirs.
    void present() {
        for (Output& o : outputs_) {
            if (!o.presenter || (o.view && !o.redrawPending && o.dirty.empty())) continue;
            presentOn(o);
        }
        for (Output& o : outputs_)
            if (o.presenter) o.presenter->showPresented();
    }

    void presentOn(Output& o) {
        const int64_t before = platform_.now();
        const PresentResult result =
            o.presenter->present(*engine_, o.view ? *o.view : engine_->layout(), o.dirty, o.redrawPending);
        const int64_t after = platform_.now();
        const double ms = double(after - before) * 1000.0 / double(frequency_);
        presentAverage_ = presentAverage_ == 0.0 ? ms : 0.05 * ms + 0.95 * presentAverage_;
        channel_.recordPresent(presentAverage_, o.presenter->gpuMilliseconds());
        switch (result) {
            case PresentResult::Ok:
                o.dirty.clear();
                o.redrawPending = false;
                o.shown.add(engine_->swarm().tick(), after);
                break;
            case PresentResult::Occluded:
                o.dirty.clear();
                o.redrawPending = true;
                platform_.waitWake(occludedWaitMs);
                break;
            default:  // DeviceLost, Failed: the dirty area is still owed to the new presenter
                ++o.attempts;
                if (o.attempts > maxAttemptsBeforeGdi) o.backend = gdiBackend;
                platform_.log(o.prefix + L"recreating presenter (attempt " + decimal(o.attempts) + L")");
                platform_.waitWake(recreationWaitMs);
                if (!createPresenter(o)) failOutput(o);
                o.redrawPending = true;
                break;
        }
    }

    const RenderConfig& config_;
    SurfaceChannel& channel_;
    RenderPlatform& platform_;
    const std::wstring prefix_;
    const ExpandFn expand_;
    const int64_t frequency_;

    std::unique_ptr<Engine> engine_;
    DirtyRegion changedRegion_;  // of the latest ticks run
    std::vector<Output> outputs_;  // after the engine: their presenters are destroyed first
    uint64_t seenGeneration_ = 0;
    uint32_t planGeneration_ = 0;  // of the scheduler's plan, when the engine last planned
    uint32_t dpi_ = 96;
    TickPacer pacer_;
    int32_t tickRate_ = 0;  // what the pacer runs at
    int64_t now_ = 0;
    bool useVBlank_ = false;
    int32_t shortWaits_ = 0;
    std::optional<int64_t> lastVBlank_;
    int64_t smoothedInterval_ = 0;
    int64_t timerUntil_ = 0;
    double presentAverage_ = 0.0;
    const int64_t recordingTickLimit_ = int64_t(maxRecordingSeconds) * std::max(1, config_.settings.TickRateHz);
    std::unique_ptr<Recording> recording_;  // after the engine: finished while the engine exists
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
