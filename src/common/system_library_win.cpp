#include "common/system_library_win.h"

namespace quillmoor {

void restrictDllSearchToSystemFolder() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

UniqueModule loadSystemLibrary(const wchar_t* name) {
    return UniqueModule(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

HMODULE loadSystemLibraryForProcess(const wchar_t* name) {
    // Never freed: its functions may be called until the process ends.
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace quillmoor
