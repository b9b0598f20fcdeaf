#include "app/launch.h"

#include <windows.h>

#include "dialog/config_dialog.h"
#include "frontends/capture.h"
#include "frontends/preview.h"
#include "frontends/saver.h"
#include "frontends/watch.h"

namespace quillmoor {

namespace {

int showUsage(const CommandLine& commandLine) {
    const std::wstring message = commandLine.error + usageText;
    MessageBoxW(nullptr, message.c_str(), L"Quillmoor", MB_OK | MB_ICONINFORMATION);
    return 2;
}

}  // namespace

int runLaunchMode(const CommandLine& commandLine) {
    switch (commandLine.mode) {
        case LaunchMode::Usage:
            return showUsage(commandLine);
        case LaunchMode::Capture:
            return runCapture(commandLine);
        case LaunchMode::Saver:
            return runSaver(commandLine);
        case LaunchMode::Preview:
            return runPreview(commandLine);
        case LaunchMode::Watch:
            return runWatch(commandLine);
        case LaunchMode::Configure:
            return runConfigDialog(commandLine);
        // Front ends of the other modes are not built yet; they end normally.
        case LaunchMode::Benchmark:
        case LaunchMode::Diagnostics:
        case LaunchMode::PasswordChange:
            return 0;
    }
    return 0;
}

}  // namespace quillmoor
