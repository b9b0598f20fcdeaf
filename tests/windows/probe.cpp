// A small program that the Windows tests start as a child: the diagnostic log
// is process-wide, and launchSelf starts the running executable.
//   probe log [on]      writes lines to the log from four threads
//   probe launch FILE   starts itself with "mark FILE"
//   probe mark FILE     writes its own path into FILE
//   probe stuck CODE    a render thread that never stops, ended as every
//                       launch mode ends its render threads, with exit code CODE
#include <string>
#include <thread>
#include <vector>

#include "common/diagnostic_log.h"
#include "common/folders.h"
#include "common/launch_self.h"
#include "common/text_files.h"
#include "frontends/thread_wait.h"

namespace quillmoor {
namespace {

int writeLog(bool enable) {
    startLog(enable);
    startLog(enable);  // a second start changes nothing
    logLine(L"probe: %s %d 0x%08X", L"Bienen \u00E4\u00F6\u00FC \u20AC", 42, 0xBEEFu);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int line = 0; line < 50; ++line) logLine(L"probe: thread %d line %d %s", t, line, L"end");
        });
    for (std::thread& thread : threads) thread.join();
    return 0;
}

int endStuckRenderThread(UINT exitCode) {
    startLog(true);
    const HANDLE thread = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            for (;;) Sleep(1000);
        },
        nullptr, 0, nullptr);
    awaitRenderThreads({thread}, {L"probe", exitCode});
    return 3;  // the threads ended after all
}

}  // namespace
}  // namespace quillmoor

int wmain(int argc, wchar_t** argv) {
    using namespace quillmoor;
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"log") return writeLog(argc > 2 && std::wstring(argv[2]) == L"on");
    if (command == L"launch" && argc > 2) return launchSelf(L"mark \"" + std::wstring(argv[2]) + L"\"") ? 0 : 1;
    if (command == L"mark" && argc > 2) return writeUtf8File(argv[2], modulePath()) ? 0 : 1;
    if (command == L"stuck" && argc > 2) return endStuckRenderThread(UINT(std::stoul(argv[2])));
    return 2;
}
