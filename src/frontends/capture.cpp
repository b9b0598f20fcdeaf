#include "frontends/capture.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cwctype>
#include <exception>
#include <optional>
#include <string_view>

#include "common/error_output.h"
#include "common/staged_file_win.h"
#include "engine/engine.h"
#include "layout/span_world.h"
#include "present/monitors_win.h"
#include "present/frame_png.h"
#include "record/gif_recording.h"
#include "raster/expand_kernels.h"
#include "settings/historical_size.h"
#include "settings/settings_store.h"

namespace quillmoor {

namespace {

bool isGifPath(const std::wstring& path) {
    static constexpr std::wstring_view extension = L".gif";
    return path.size() >= extension.size() &&
           std::equal(extension.begin(), extension.end(), path.end() - std::ptrdiff_t(extension.size()),
                      [](wchar_t a, wchar_t b) { return a == wchar_t(std::towlower(b)); });
}

// Every tick from the first on, a frame every few ticks; the last frame is
// the picture that a PNG capture of the same ticks shows. 0, or why the
// file could not be written.
uint32_t recordGif(Engine& engine, const CaptureOptions& options) {
    StagedFile file(options.path);
    if (!file.isOpen()) return file.error();
    GifRecording recording(file, engine.settings().TickRateHz);
    bool written = recording.begin(engine.framebuffer(), engine.palette());
    for (int32_t done = 0; written && done < options.ticks;) {
        const int32_t n = std::min(recording.ticksToNextFrame(), options.ticks - done);
        const DirtyRect dirty = engine.runTicks(n);
        done += n;
        written = recording.afterTicks(engine.framebuffer(), engine.palette(), n, dirty);
    }
    if (written && recording.finish(engine.framebuffer(), engine.palette()) && file.commit()) return ERROR_SUCCESS;
    return file.error() != 0 ? file.error() : ERROR_WRITE_FAULT;
}

struct CaptureSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The logical size of the world that the saver would spread over the
// current monitors, as its engine is configured; nothing without one.
std::optional<CaptureSize> spanWorldSize(const CaptureOptions& options, const Settings& settings) {
    if (options.width > 0 && options.height > 0) return CaptureSize{options.width, options.height};
    const std::optional<SpanWorld> world = spanWorldOf(enumerateMonitors(), settings);
    if (!world) return std::nullopt;
    return CaptureSize{world->width, world->height};
}

// Told apart from the file's own failures: nothing was written because
// there was no world to render.
constexpr uint32_t noSpanWorld = 0xFFFFFFFF;

uint32_t renderAndWrite(const CaptureOptions& options) {
    const Settings loaded = loadSettings(options.pending);
    CaptureSize size{options.width > 0 ? options.width : historicalWidth,
                     options.height > 0 ? options.height : historicalHeight};
    Settings settings = loaded;
    if (options.span) {
        const std::optional<CaptureSize> world = spanWorldSize(options, loaded);
        if (!world) return noSpanWorld;
        size = *world;
        settings = spanEngineSettings(loaded);
    }

    // No scheduler: everything on this thread, so the frame depends on the
    // settings, the size, the seed and the tick count alone.
    Engine engine;
    engine.configure(settings, size.width, size.height, 96, false, settings.Seed);
    if (isGifPath(options.path)) return recordGif(engine, options);
    engine.runTicks(options.ticks);

    // The entry point already holds an apartment; this joins whatever it is.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const bool written = writeFramePng(engine, options.path, expandKernelFunction(2));
    const uint32_t error = written ? ERROR_SUCCESS : GetLastError();
    if (SUCCEEDED(com)) CoUninitialize();
    return error;
}

}  // namespace

int runCapture(const CaptureOptions& options) {
    // The failure boundary of the mode: memory that cannot be had (the engine's
    // arrays, the PNG writer's image, the GIF writer's tables) ends it like
    // any failed capture. The PNG is opened only after every large buffer
    // exists, and the GIF's temporary file is deleted as the stack unwinds,
    // so nothing of either is left behind.
    uint32_t error;
    try {
        error = renderAndWrite(options);
    } catch (const std::exception&) {
        error = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (error == ERROR_SUCCESS) return 0;
    if (error == noSpanWorld) {
        writeErrorLine(L"capture: no world across the monitors (none can be described, or the desktop is too large "
                       L"even at scale 16); " + options.path + L" was not written");
    } else {
        reportFileFailure(L"capture", options.path, error);
    }
    return 2;
}

}  // namespace quillmoor
