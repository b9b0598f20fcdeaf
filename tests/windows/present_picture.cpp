// Shows an engine's frame through one presenter in a popup at the top-left
// corner of the screen, for a script that compares the screen with /capture.
//   present_picture BACKEND WIDTH HEIGHT TICKS [batch=N] [overhang] [recolour=BG,WASP] [resize=W,H] [dpi=N]
//                   [view=X,Y,SCALE,WORLDW,WORLDH] [quit]
// BACKEND is gdi, d3d11 or d3d11-10_0 (feature level 10_0 only). The engine runs
// TICKS ticks of the stored settings at 96 DPI (or N) with the Seed setting. Without
// batch it presents once, at the end, with an empty rectangle (the first frame
// after init must be full anyway); with batch=N after every N ticks with their
// rectangle; overhang widens the last batch's rectangle past every edge of the
// framebuffer's right and bottom edges, as a region of a larger image may. recolour then reconfigures with other background and wasp colours,
// runs the same ticks and presents an empty rectangle; resize changes the
// window and the engine, runs one tick and presents its rectangle. view makes
// the engine a WORLDW x WORLDH world (as one swarm across monitors does) and
// the window a view of it at SCALE whose corner is screen pixel (X, Y) of the
// world, which may cut logical pixels at every edge. Prints
// "presented scale offsetX offsetY logicalWidth logicalHeight" and keeps the
// window for at most 60 s, presenting empty rectangles; the script ends it.
// With quit it ends at once. Exit code 1: no window or init failed. (A key sent with XTEST to a
// window that closes on it left the next Wine window of the display unmapped.)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "layout/span_world.h"
#include "present/presenter.h"
#include "present_backends.h"
#include "present_window.h"
#include "raster/expand_kernels.h"
#include "settings/settings_store.h"

namespace quillmoor {
namespace {

// The window's view of a world, when the run has one.
std::optional<DisplayLayout> view;

const DisplayLayout& shownLayout(const Engine& engine) { return view ? *view : engine.layout(); }

bool presentOk(Presenter& presenter, const Engine& engine, const DirtyRegion& dirty) {
    const PresentResult result = presenter.present(engine, shownLayout(engine), dirty, false);
    if (result == PresentResult::Ok) return true;
    std::fprintf(stderr, "present returned %d\n", int(result));
    return false;
}

struct Options {
    int32_t batch = 0;
    uint32_t background = 0, wasp = 0;
    bool recolour = false;
    bool overhang = false;
    int32_t resizeWidth = 0, resizeHeight = 0;
    bool quit = false;
    int32_t dpi = 96;
    std::optional<DisplayLayout> view;
};

bool parseOption(const std::wstring& arg, Options& options) {
    if (arg == L"quit") return options.quit = true;
    if (arg == L"overhang") return options.overhang = true;
    if (std::swscanf(arg.c_str(), L"dpi=%d", &options.dpi) == 1) return options.dpi > 0;
    DisplayLayout v;
    if (std::swscanf(arg.c_str(), L"view=%d,%d,%d,%d,%d", &v.offsetX, &v.offsetY, &v.scale, &v.logicalWidth,
                     &v.logicalHeight) == 5) {
        v.offsetX = -v.offsetX;
        v.offsetY = -v.offsetY;
        options.view = v;
        return v.scale > 0 && v.logicalWidth > 0 && v.logicalHeight > 0;
    }
    if (std::swscanf(arg.c_str(), L"batch=%d", &options.batch) == 1) return options.batch > 0;
    if (std::swscanf(arg.c_str(), L"recolour=%x,%x", &options.background, &options.wasp) == 2)
        return options.recolour = true;
    return std::swscanf(arg.c_str(), L"resize=%d,%d", &options.resizeWidth, &options.resizeHeight) == 2;
}

int run(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    const std::wstring backend = argv[1];
    const int32_t width = _wtoi(argv[2]), height = _wtoi(argv[3]), ticks = _wtoi(argv[4]);
    Options options;
    for (int i = 5; i < argc; ++i)
        if (!parseOption(argv[i], options)) return 2;

    test::PopupWindow popup(width, height);
    HWND window = popup.get();
    if (!window) return 1;

    std::unique_ptr<Presenter> presenter = test::createPresenter(backend);
    if (!presenter || !presenter->init(window, width, height, false)) {
        std::fprintf(stderr, "init failed\n");
        return 1;
    }

    Settings settings = loadSettings(false);
    Engine engine;
    if (options.view) {
        options.view->clientWidth = width;
        options.view->clientHeight = height;
        view = options.view;
        settings = spanEngineSettings(settings);
        engine.configure(settings, view->logicalWidth, view->logicalHeight, 96, false, settings.Seed);
    } else {
        engine.configure(settings, width, height, options.dpi, false, settings.Seed);
    }
    auto runAll = [&](bool presentBatches) {
        if (!presentBatches) {
            engine.runTicks(ticks);
            return true;
        }
        for (int32_t done = 0; done < ticks; done += options.batch) {
            const int32_t count = std::min(options.batch, ticks - done);
            DirtyRegion dirty = test::ticksRegion(engine, count);
            if (options.overhang && done + count == ticks && !dirty.empty()) {
                const DirtyRect& b = dirty.bounds();
                dirty = DirtyRegion(dirty.width() + width, dirty.height() + height);
                dirty.add({b.x0, b.y0, b.x1 + width, b.y1 + height});
            }
            if (!presentOk(*presenter, engine, dirty)) return false;
        }
        return true;
    };
    if (!runAll(options.batch > 0) || !presentOk(*presenter, engine, {})) return 1;

    if (options.recolour) {
        settings.BackgroundColor = options.background;
        settings.WaspColor = options.wasp;
        engine.configure(settings, width, height, options.dpi, false, settings.Seed);
        if (!runAll(false) || !presentOk(*presenter, engine, {})) return 1;
    }
    if (options.resizeWidth > 0) {
        SetWindowPos(window, nullptr, 0, 0, options.resizeWidth, options.resizeHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        test::pumpMessages();
        engine.resize(options.resizeWidth, options.resizeHeight, options.dpi);
        if (!presenter->resize(options.resizeWidth, options.resizeHeight) ||
            !presentOk(*presenter, engine, test::ticksRegion(engine, 1)))
            return 1;
    }

    const DisplayLayout& layout = shownLayout(engine);
    std::printf("presented %d %d %d %d %d\n", layout.scale, layout.offsetX, layout.offsetY, layout.logicalWidth,
                layout.logicalHeight);
    std::fflush(stdout);
    if (options.quit) return 0;

    const ULONGLONG end = GetTickCount64() + 60000;
    while (GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        test::pumpMessages();
        // Nothing to upload or copy, so the picture stays what the frames
        // above made it; a swap chain whose window Wine mapped late shows it.
        presenter->present(engine, shownLayout(engine), {}, false);
    }
    return 0;
}

}  // namespace
}  // namespace quillmoor

int wmain(int argc, wchar_t** argv) { return quillmoor::run(argc, argv); }
