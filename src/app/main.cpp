// Process entry: prepares the process, parses the command line and hands it to
// exactly one front end, whose result is the exit code.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "app/command_line.h"
#include "app/launch.h"
#include "app/split_arguments.h"
#include "common/diagnostic_log.h"
#include "common/dpi_win.h"
#include "common/system_library_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLineTail, int) {
    using namespace quillmoor;
    // Before any library is loaded: a DLL planted beside the program must
    // never be taken for a system one.
    restrictDllSearchToSystemFolder();
    becomePerMonitorDpiAware();
    // Highest application level: asked to end first at log-off or shutdown.
    SetProcessShutdownParameters(0x3FF, 0);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // Only the environment switch can turn the log on this early.
    startLog(false);
    logLine(L"main: args '%s'", commandLineTail ? commandLineTail : L"");
    const CommandLine commandLine = parseCommandLine(splitArguments(commandLineTail));
    logLine(L"main: mode %d", int(commandLine.mode));
    const int exitCode = runLaunchMode(commandLine);

    if (SUCCEEDED(com)) CoUninitialize();
    return exitCode;
}
