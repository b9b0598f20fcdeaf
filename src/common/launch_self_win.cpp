#include "common/launch_self.h"

#include <windows.h>

#include "common/diagnostic_log.h"
#include "common/folders.h"
#include "common/system_text.h"
#include "common/win_owners.h"

namespace quillmoor {

bool launchSelf(const std::wstring& arguments) {
    // Quoted, so that a path with blanks still names this executable.
    std::wstring commandLine = L"\"" + modulePath() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        const DWORD error = GetLastError();
        logLine(L"launchSelf(%s) failed: %s", arguments.c_str(), systemErrorText(error).c_str());
        return false;
    }
    const UniqueHandle thread(process.hThread);
    const UniqueHandle child(process.hProcess);
    // The child's window may then come to the front.
    AllowSetForegroundWindow(process.dwProcessId);
    return true;
}

}  // namespace quillmoor
