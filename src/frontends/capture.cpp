#include "frontends/capture.h"

#include <windows.h>
#include <objbase.h>

#include "engine/engine.h"
#include "frontends/frame_png.h"
#include "raster/expand_kernels.h"
#include "settings/settings_store.h"

namespace quillmoor {

int runCapture(const CommandLine& commandLine) {
    const Settings settings = loadSettings(commandLine.pending);
    const int32_t width = commandLine.width > 0 ? commandLine.width : 1152;
    const int32_t height = commandLine.height > 0 ? commandLine.height : 900;

    // No scheduler: everything on this thread, so the frame depends on the
    // settings, the size, the seed and the tick count alone.
    Engine engine;
    engine.configure(settings, width, height, 96, false, settings.Seed);
    engine.runTicks(commandLine.ticks);

    // The entry point already holds an apartment; this joins whatever it is.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const bool written = writeFramePng(engine, commandLine.capturePath, expandKernelFunction(2));
    if (SUCCEEDED(com)) CoUninitialize();
    return written ? 0 : 2;
}

}  // namespace quillmoor
