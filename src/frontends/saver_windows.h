#pragma once
// The saver's windows and message loop, over anything that behaves like a
// Surface: the product passes surfaces, tests pass scripted ones.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "frontends/saver.h"
#include "present/surface.h"
#include "settings/settings.h"

namespace quillmoor {

class Scheduler;

// What the saver needs of the surface on one monitor's window.
class MonitorSurface {
public:
    virtual ~MonitorSurface() = default;  // joins the render thread
    // Throws std::system_error when no thread can be made.
    virtual void start() = 0;
    virtual void requestStop() = 0;
    // The render thread, null when there is none.
    virtual HANDLE threadHandle() const = 0;
    virtual bool failed() const = 0;
};

using MonitorSurfaceMaker = std::function<std::unique_ptr<MonitorSurface>(
    HWND window, const Settings& settings, uint32_t seed, const Scheduler* scheduler, int32_t index)>;
// One surface for one world across these windows (MonitorMode 3).
using SpanSurfaceMaker = std::function<std::unique_ptr<MonitorSurface>(
    const std::vector<SpanWindow>& windows, const Settings& settings, uint32_t seed, const Scheduler* scheduler,
    int32_t index)>;

// Without a span maker MonitorMode 3 runs independent swarms.
int runSaverWith(const SaverOptions& options, const MonitorSurfaceMaker& makeSurface,
                 const SpanSurfaceMaker& makeSpanSurface = {});

}  // namespace quillmoor
