#pragma once
// Windows only: the settings dialog of the Configure mode, one per session.
#include <windows.h>

#include <cstdint>

#include "dialog/dialog_state.h"

namespace quillmoor {

// Creates the dialog, its pages and their contents over the state, which
// becomes the process's dialog state and must outlive the window. Null (and
// no dialog state) when the dialog cannot be created.
HWND createSettingsDialog(DialogState& state, HWND owner);
// Shows the page, hides the others and selects its tab.
void selectPage(DialogState& state, int index);
// The page that Ctrl+Tab, Ctrl+Page Down (forward) and their Shift or Page Up
// forms (backward) lead to from the current one; -1 for other keys.
int pageForKey(int currentPage, UINT key, bool control, bool shift);

// The whole Configure mode, owned by the given window (0: none); the process exit code.
int runConfigDialog(uint64_t parentWindow);

}  // namespace quillmoor
