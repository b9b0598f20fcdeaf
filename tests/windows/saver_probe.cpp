// The saver's windows and loop over scripted surfaces, started as a child by
// the saver tests (the saver owns process-wide state and may end the process):
//   saver_probe failing    every surface fails 100 ms after it starts
//   saver_probe stuck      render threads that never stop; closed from outside
//   saver_probe nothread   no render thread can be made; closed from outside
//   saver_probe quit       well-behaved surfaces; a quit posted from outside
//   saver_probe moved      mouse messages that move while the cursor stays put;
//                          closed from outside when they do not close it
#include <windows.h>

#include <atomic>
#include <string>
#include <system_error>

#include "frontends/saver_windows.h"

namespace quillmoor {
namespace {

enum class Script { Failing, Stuck, NoThread, Quit, Moved };

class ScriptedSurface final : public MonitorSurface {
public:
    explicit ScriptedSurface(Script script) : script_(script) {}
    ~ScriptedSurface() override {
        if (!thread_) return;
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    void start() override {
        if (script_ == Script::NoThread)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        thread_ = CreateThread(nullptr, 0, &ScriptedSurface::run, this, 0, nullptr);
    }
    void requestStop() override { stop_ = true; }
    HANDLE threadHandle() const override { return thread_; }
    bool failed() const override { return failed_; }

private:
    static DWORD WINAPI run(void* self) {
        auto& surface = *static_cast<ScriptedSurface*>(self);
        if (surface.script_ == Script::Failing) {
            Sleep(100);
            surface.failed_ = true;
            return 0;
        }
        while (!surface.stop_ || surface.script_ == Script::Stuck) Sleep(5);
        return 0;
    }

    Script script_;
    HANDLE thread_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
};

// Acts on the saver from outside once its first window exists.
DWORD WINAPI actFromOutside(void* parameter) {
    const DWORD uiThread = DWORD(reinterpret_cast<uintptr_t>(parameter) >> 1);
    const bool postQuit = (reinterpret_cast<uintptr_t>(parameter) & 1) != 0;
    for (int i = 0; i < 200; ++i) {
        if (HWND window = FindWindowW(L"QuillmoorSaver", nullptr)) {
            Sleep(300);
            if (postQuit) PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
            else PostMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        }
        Sleep(50);
    }
    return 1;
}

// Mouse messages 10 pixels apart, as a moving mouse sends them, every 50 ms
// for at most 10 s; the cursor itself never moves. Closed from outside if
// they do not end the saver by then.
DWORD WINAPI moveByMessages(void*) {
    HWND window = nullptr;
    for (int i = 0; i < 200 && !window; ++i, Sleep(50)) window = FindWindowW(L"QuillmoorSaver", nullptr);
    if (!window) return 1;
    for (int i = 0; i < 200; ++i, Sleep(50)) {
        if (!IsWindow(window)) return 0;
        PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(100 + 10 * (i % 50), 100));
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace
}  // namespace quillmoor

int wmain(int argc, wchar_t** argv) {
    using namespace quillmoor;
    const std::wstring command = argc > 1 ? argv[1] : L"";
    Script script;
    if (command == L"failing") script = Script::Failing;
    else if (command == L"stuck") script = Script::Stuck;
    else if (command == L"nothread") script = Script::NoThread;
    else if (command == L"quit") script = Script::Quit;
    else if (command == L"moved") script = Script::Moved;
    else return 2;

    if (script == Script::Moved) {
        CloseHandle(CreateThread(nullptr, 0, moveByMessages, nullptr, 0, nullptr));
    } else if (script != Script::Failing) {
        const uintptr_t parameter = (uintptr_t(GetCurrentThreadId()) << 1) | (script == Script::Quit ? 1 : 0);
        CloseHandle(CreateThread(nullptr, 0, actFromOutside, reinterpret_cast<void*>(parameter), 0, nullptr));
    }
    return runSaverWith(SaverOptions{}, [script](HWND, const Settings&, uint32_t, const Scheduler*, int32_t) {
        return std::unique_ptr<MonitorSurface>(std::make_unique<ScriptedSurface>(script));
    });
}
