#pragma once
// Windows only: the Colours page's palette editor — the owner-drawn list of
// swatches, the colour chooser and the buttons that edit the colours.
#include <windows.h>

#include "dialog/dialog_state.h"

namespace quillmoor {

// Item height of the palette list: 11 dialog units of its page.
void measurePaletteItem(HWND page, MEASUREITEMSTRUCT& item);
void drawPaletteItem(const DRAWITEMSTRUCT& item);
// After the page's DPI changed: the item height again.
void updatePaletteItemHeight(HWND page);
// Commands of the palette list and the colour controls; false for other controls.
bool onPaletteCommand(DialogState& state, int id, int code);

}  // namespace quillmoor
