#pragma once
// DLLs the program loads itself come from the system folder only: a file of
// the same name beside the program (a Downloads folder, say) is never run.
#include <windows.h>

#include "common/win_owners.h"

namespace quillmoor {

// Limits every later load by name, the system's own included, to the system
// folder; called before anything else in the process.
void restrictDllSearchToSystemFolder();

// The named DLL from the system folder, or null when it is not there.
UniqueModule loadSystemLibrary(const wchar_t* name);

// An export of a loaded module as its typed pointer; null when the module
// is null or lacks it.
template <typename Function>
Function moduleFunction(HMODULE module, const char* function) {
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, function))) : nullptr;
}

// An export of a system DLL that the import table does not name; the DLL
// stays loaded for the rest of the process. Null when either is missing.
HMODULE loadSystemLibraryForProcess(const wchar_t* name);

template <typename Function>
Function systemFunction(const wchar_t* dll, const char* function) {
    return moduleFunction<Function>(loadSystemLibraryForProcess(dll), function);
}

}  // namespace quillmoor
