// The saver's windows and loop over scripted surfaces, started as a child by
// the saver tests (the saver owns process-wide state and may end the process):
//   saver_probe failing    every surface fails 100 ms after it starts
//   saver_probe stuck      render threads that never stop; closed from outside
//   saver_probe nothread   no render thread can be made; closed from outside
//   saver_probe quit       well-behaved surfaces; a quit posted from outside
#include <windows.h>

#include <atomic>
#include <string>
#include <system_error>

#include "frontends/saver_windows.h"

namespace quillmoor {
namespace {

enum class Script { Failing, Stuck, NoThread, Quit };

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
    else return 2;

    if (script != Script::Failing) {
        const uintptr_t parameter = (uintptr_t(GetCurrentThreadId()) << 1) | (script == Script::Quit ? 1 : 0);
        CloseHandle(CreateThread(nullptr, 0, actFromOutside, reinterpret_cast<void*>(parameter), 0, nullptr));
    }
    return runSaverWith(SaverOptions{}, [script](HWND, const Settings&, uint32_t, const Scheduler*, int32_t) {
        return std::unique_ptr<MonitorSurface>(std::make_unique<ScriptedSurface>(script));
    });
}
