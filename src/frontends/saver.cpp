/*
 * Plugs real Surface objects into the saver's window handling: runSaver gives runSaverWith two
 * factories, one for a single window and one for a set of windows showing one world, and both wrap
 * a Surface in the MonitorSurface interface through which it is started, stopped and polled for
 * failure.
 */
#include "frontends/saver.h"

#include "frontends/saver_windows.h"
#include "present/surface.h"

namespace quillmoor {

namespace {

// The product's monitor surface: a real Surface of the saver's kind.
class SaverMonitorSurface final : public MonitorSurface {
public:
    SaverMonitorSurface(HWND window, const Settings& settings, uint32_t seed, const Scheduler* scheduler, int32_t index)
        : surface_(window, SurfaceKind::SaverSurface, settings, seed, scheduler, index) {}
    SaverMonitorSurface(const std::vector<SpanWindow>& windows, const Settings& settings, uint32_t seed,
                        const Scheduler* scheduler, int32_t index)
        : surface_(windows, settings, seed, scheduler, index) {}
    void start() override { surface_.start(); }
    void requestStop() override { surface_.requestStop(); }
    HANDLE threadHandle() const override { return surface_.threadHandle(); }
    bool failed() const override { return surface_.failed(); }

private:
    // Held by value, so resetting the MonitorSurface pointer at teardown destroys it, after its
    // thread was stopped and before its windows go.
    Surface surface_;
};

}  // namespace

int runSaver(const SaverOptions& options) {
    return runSaverWith(
        options,
        [](HWND window, const Settings& settings, uint32_t seed, const Scheduler* scheduler,
           int32_t index) -> std::unique_ptr<MonitorSurface> {
            // The declared return type converts this to the interface pointer, keeping the adapter
            // class local.
            return std::make_unique<SaverMonitorSurface>(window, settings, seed, scheduler, index);
        },
        [](const std::vector<SpanWindow>& windows, const Settings& settings, uint32_t seed, const Scheduler* scheduler,
           int32_t index) -> std::unique_ptr<MonitorSurface> {
            return std::make_unique<SaverMonitorSurface>(windows, settings, seed, scheduler, index);
        });
}

}  // namespace quillmoor
