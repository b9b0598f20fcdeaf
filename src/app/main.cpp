// Process entry: prepares the process, parses the command line and hands it to
// exactly one front end, whose result is the exit code.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "app/command_line.h"
#include "app/launch.h"
#include "app/split_arguments.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLineTail, int) {
    using namespace quillmoor;
    // Wine and older Windows refuse version 2; the process is then already per-monitor aware.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // Highest application level: asked to end first at log-off or shutdown.
    SetProcessShutdownParameters(0x3FF, 0);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    const CommandLine commandLine = parseCommandLine(splitArguments(commandLineTail));
    const int exitCode = runLaunchMode(commandLine);

    if (SUCCEEDED(com)) CoUninitialize();
    return exitCode;
}
