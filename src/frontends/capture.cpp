#include "frontends/capture.h"

#include <windows.h>
#include <objbase.h>

#include <exception>

#include "engine/engine.h"
#include "present/frame_png.h"
#include "raster/expand_kernels.h"
#include "settings/historical_size.h"
#include "settings/settings_store.h"

namespace quillmoor {

namespace {

bool renderAndWrite(const CommandLine& commandLine) {
    const Settings settings = loadSettings(commandLine.pending);
    const int32_t width = commandLine.width > 0 ? commandLine.width : historicalWidth;
    const int32_t height = commandLine.height > 0 ? commandLine.height : historicalHeight;

    // No scheduler: everything on this thread, so the frame depends on the
    // settings, the size, the seed and the tick count alone.
    Engine engine;
    engine.configure(settings, width, height, 96, false, settings.Seed);
    engine.runTicks(commandLine.ticks);

    // The entry point already holds an apartment; this joins whatever it is.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const bool written = writeFramePng(engine, commandLine.capturePath, expandKernelFunction(2));
    if (SUCCEEDED(com)) CoUninitialize();
    return written;
}

}  // namespace

int runCapture(const CommandLine& commandLine) {
    // The failure boundary of the mode: memory that cannot be had (the engine's
    // arrays, the PNG writer's image) ends it like any failed capture. The
    // file is opened only after every large buffer exists, so nothing of it
    // is left behind.
    try {
        return renderAndWrite(commandLine) ? 0 : 2;
    } catch (const std::exception&) {
        return 2;
    }
}

}  // namespace quillmoor
