#include "frontends/saver.h"

#include "frontends/saver_windows.h"
#include "present/surface.h"

namespace quillmoor {

namespace {

class SurfaceSwarm final : public SaverSwarm {
public:
    SurfaceSwarm(HWND window, const Settings& settings, uint32_t seed, const Scheduler* scheduler, int32_t index)
        : surface_(window, SurfaceKind::SaverSurface, settings, seed, scheduler, index) {}
    void start() override { surface_.start(); }
    void requestStop() override { surface_.requestStop(); }
    HANDLE threadHandle() const override { return surface_.threadHandle(); }
    bool failed() const override { return surface_.failed(); }

private:
    Surface surface_;
};

}  // namespace

int runSaver(const CommandLine& commandLine) {
    return runSaverWith(commandLine, [](HWND window, const Settings& settings, uint32_t seed,
                                        const Scheduler* scheduler, int32_t index) -> std::unique_ptr<SaverSwarm> {
        return std::make_unique<SurfaceSwarm>(window, settings, seed, scheduler, index);
    });
}

}  // namespace quillmoor
