#pragma once
// Windows only: the six pages' controls, filled from and read back into the
// dialog's current settings, and the page procedure shared by all of them.
#include <windows.h>

#include "dialog/dialog_state.h"

namespace quillmoor {

INT_PTR CALLBACK pageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Once after the pages exist: the fixed lists, the monitor list, the ranges
// and the fixed texts.
void fillPages(DialogState& state);
void loadControls(DialogState& state);
void readControls(DialogState& state);
void updateEnables(DialogState& state);
void updateDisplayInfo(DialogState& state);
void updateHardwareInfo(DialogState& state);
void refreshPaletteList(DialogState& state);

}  // namespace quillmoor
