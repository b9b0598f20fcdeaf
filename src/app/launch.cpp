#include "app/launch.h"

#include <windows.h>

#include "common/error_output.h"
#include "dialog/config_dialog.h"
#include "frontends/capture.h"
#include "frontends/preview.h"
#include "frontends/saver.h"
#include "frontends/watch.h"
#include "reports/cpu_benchmark_run.h"
#include "reports/presentation_benchmark.h"
#include "reports/report_front_ends.h"

namespace quillmoor {

namespace {

int showUsage(const CommandLine& commandLine) {
    // Also where a terminal user looks.
    writeErrorLine(commandLine.error);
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
            return runCapture({commandLine.capturePath, commandLine.ticks, commandLine.width, commandLine.height,
                               commandLine.pending, commandLine.span});
        case LaunchMode::Saver:
            return runSaver({commandLine.pending});
        case LaunchMode::Preview:
            return runPreview({commandLine.parentWindow});
        case LaunchMode::Watch:
            return runWatch({commandLine.monitor, commandLine.fullScreen, commandLine.pending});
        case LaunchMode::Benchmark:
            return runBenchmark({{commandLine.outputPath}, commandLine.quick, commandLine.cpuOnly},
                                {runCpuBenchmark, runPresentationBenchmark});
        case LaunchMode::Diagnostics:
            return runDiagnostics({commandLine.outputPath});
        case LaunchMode::Configure:
            return runConfigDialog(commandLine.parentWindow);
        case LaunchMode::PasswordChange:
            return 0;
    }
    return 0;
}

}  // namespace quillmoor
