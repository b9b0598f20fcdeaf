// Shows the stored settings through a real surface on a pop-up window at the
// top-left corner, captures one frame, says "ready" once that frame is on the
// screen and keeps it there for a few seconds, for a screenshot to compare.
// Usage: quillmoor_surface_probe PNG WIDTH HEIGHT
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/diagnostic_log.h"
#include "present/surface.h"
#include "settings/settings_store.h"
#include "surface_window.h"

using namespace quillmoor;
using namespace std::chrono_literals;

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const std::wstring path = argv[1];
    const int width = _wtoi(argv[2]), height = _wtoi(argv[3]);
    startLog(false);
    const Settings settings = loadSettings(false);
    test::SurfaceWindow window(0, 0, width, height);
    Surface surface(window.handle(), SurfaceKind::WatchSurface, settings, settings.Seed, nullptr, 0);
    window.attach(&surface);
    surface.start();
    if (!test::pumpUntil([&] { return surface.framesPresented() > 0; })) return 1;
    DeleteFileW(path.c_str());
    surface.requestCapture(path);
    if (!test::pumpUntil([&] { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; })) return 1;
    // The frame is presented right after its capture and stays until the next
    // tick, a second later at 1 tick/s; give the display a moment to show it.
    test::pumpFor(200ms);
    std::printf("ready %ls\n", surface.presenterName().c_str());
    std::fflush(stdout);
    test::pumpFor(3s);
    window.attach(nullptr);
    return surface.failed() ? 1 : 0;
}
