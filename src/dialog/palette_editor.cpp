/*
 * Runs the window side of the palette editor: commands from the list and the colour controls come
 * in through onPaletteCommand, and the drawing and measuring functions serve the owner-drawn list.
 * An edit reads the controls into state.current, turns a preset into the custom palette, asks for
 * a colour where one is needed, and then rebuilds the list and the enabled states. That order
 * matters, because the conversion works on state.current and the list operations work on its
 * CustomPalette.
 */
#include "dialog/palette_editor.h"

#include <commdlg.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "dialog/control_ids.h"
#include "dialog/dialog_actions.h"
#include "dialog/palette_edit.h"
#include "dialog/page_values.h"
#include "dialog/settings_pages.h"
#include "settings/colour_text.h"

namespace quillmoor {

namespace {

// MapDialogRect turns dialog units into pixels by the page's current font, so the result has to be
// asked for again after a DPI change.
int itemHeight(HWND page) {
    RECT units{0, 0, 0, 11};
    MapDialogRect(page, &units);
    return units.bottom;
}

HWND paletteList(const DialogState& state) { return pageControl(state, IDC_PALETTE_LIST); }
// The chooser's owner: its top-level window, the dialog, is disabled meanwhile.
HWND colourPage(const DialogState& state) { return GetParent(paletteList(state)); }

int32_t listSelection(const DialogState& state) {
    return int32_t(SendMessageW(paletteList(state), LB_GETCURSEL, 0, 0));  // LB_ERR is -1
}

// The preset becomes the custom palette it shows; the preset list and the
// ticks edit follow without counting as edits of their own.
void switchToCustom(DialogState& state) {
    if (state.current.ColorPreset == 3) return;
    state.current = convertToCustom(state.current);
    // The old flag is put back rather than cleared, so a caller that is already loading stays so.
    // While it is set, onCommand drops the EN_CHANGE that SetWindowTextW causes.
    const bool wasLoading = state.loading;
    state.loading = true;
    SendMessageW(pageControl(state, IDC_COLOUR_PRESET), CB_SETCURSEL, 3, 0);
    SetWindowTextW(pageControl(state, IDC_TICKS_PER_STEP), std::to_wstring(state.current.TicksPerColorStep).c_str());
    state.loading = wasLoading;
}

// colour goes in as the colour to open at and is overwritten only when the user confirms; a
// cancelled chooser returns false and leaves it alone. Red and blue swap on the way in and out:
// 0x00112233 becomes 0x00332211 and back.
bool chooseColour(DialogState& state, HWND owner, uint32_t& colour) {
    CHOOSECOLORW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = owner;
    chooser.rgbResult = toSystemColour(colour);
    chooser.lpCustColors = state.customColours.data();
    chooser.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!ChooseColorW(&chooser)) return false;
    colour = fromSystemColour(chooser.rgbResult);
    return true;
}

PaletteOperation operationOf(int id) {
    switch (id) {
        case IDC_PALETTE_ADD: return PaletteOperation::Add;
        case IDC_PALETTE_REMOVE: return PaletteOperation::Remove;
        case IDC_PALETTE_UP: return PaletteOperation::MoveUp;
        case IDC_PALETTE_DOWN: return PaletteOperation::MoveDown;
        // IDC_PALETTE_EDIT lands here; onPaletteCommand passes only the five palette buttons.
        default: return PaletteOperation::Edit;
    }
}

void editList(DialogState& state, PaletteOperation operation) {
    readControls(state);
    // Add on a full palette does nothing, so it converts nothing either.
    if (operation == PaletteOperation::Add && !canAddColour(state.current)) return;
    switchToCustom(state);
    const int32_t selection = listSelection(state);
    std::optional<uint32_t> chosen;
    // Remove and the moves get no start colour, so no chooser opens. A cancelled chooser leaves
    // chosen empty, and applyPaletteOperation then hands the palette back as it was.
    if (const auto start = chooserStart(operation, state.current.CustomPalette, selection)) {
        uint32_t colour = *start;
        if (chooseColour(state, colourPage(state), colour)) chosen = colour;
    }
    auto result = applyPaletteOperation(operation, state.current.CustomPalette, selection, chosen);
    state.current.CustomPalette = std::move(result.palette);
    refreshPaletteList(state);
    // Comes after the refresh, which restores the old index, while an added or moved entry sits at
    // another one. A selection of -1 clears the selection.
    SendMessageW(paletteList(state), LB_SETCURSEL, WPARAM(result.selection), 0);
    updateEnables(state);
    markEdited(state);
}

void chooseFieldColour(DialogState& state, uint32_t Settings::*field) {
    readControls(state);
    switchToCustom(state);
    // The chooser opens at the converted field, the colour the preset showed, and writes the
    // choice straight into it.
    if (chooseColour(state, colourPage(state), state.current.*field)) markEdited(state);
    refreshPaletteList(state);
    updateEnables(state);
}

// Room for any number of that many digits in the DC's font.
int numberColumnWidth(HDC dc, size_t digits) {
    int widest = 0;
    for (const wchar_t digit : std::wstring_view(L"0123456789")) {
        SIZE extent{};
        GetTextExtentPoint32W(dc, &digit, 1, &extent);
        widest = std::max(widest, int(extent.cx));
    }
    // With a widest digit of 7 pixels, three digits take 21.
    return widest * int(digits);
}

}  // namespace

void measurePaletteItem(HWND page, MEASUREITEMSTRUCT& item) { item.itemHeight = UINT(itemHeight(page)); }

void updatePaletteItemHeight(HWND page) {
    SendDlgItemMessageW(page, IDC_PALETTE_LIST, LB_SETITEMHEIGHT, 0, LPARAM(itemHeight(page)));
}

void drawPaletteItem(const DRAWITEMSTRUCT& item) {
    // An empty list that gets the focus asks for item -1, which has no colour to draw.
    if (item.itemID == UINT(-1)) return;
    const HDC dc = item.hDC;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));

    // refreshPaletteList stores the colour as item data, in 0x00RRGGBB.
    const uint32_t colour = uint32_t(SendMessageW(item.hwndItem, LB_GETITEMDATA, item.itemID, 0));
    RECT swatch = item.rcItem;
    InflateRect(&swatch, -2, -2);
    // Twice as wide as high: an item 22 pixels high leaves 18 after the inset, so the swatch is 36
    // wide.
    swatch.right = swatch.left + 2 * (swatch.bottom - swatch.top);
    if (const HBRUSH fill = CreateSolidBrush(toSystemColour(colour))) {
        FillRect(dc, &swatch, fill);
        // The solid brush is ours to delete; those from GetSysColorBrush belong to the system.
        DeleteObject(fill);
    }
    FrameRect(dc, &swatch, GetSysColorBrush(COLOR_WINDOWTEXT));

    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    constexpr UINT line = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    // The number right-aligned in a column that holds the list's largest, so
    // that the codes line up whatever the number's width.
    const auto count = size_t(SendMessageW(item.hwndItem, LB_GETCOUNT, 0, 0));
    RECT numberArea = item.rcItem;
    numberArea.left = swatch.right + 6;
    numberArea.right = numberArea.left + numberColumnWidth(dc, std::to_wstring(std::max<size_t>(count, 1)).size());
    const std::wstring number = std::to_wstring(item.itemID + 1);
    DrawTextW(dc, number.c_str(), int(number.size()), &numberArea, line | DT_RIGHT);
    SIZE gap{};
    GetTextExtentPoint32W(dc, L"   ", 3, &gap);
    RECT codeArea = item.rcItem;
    codeArea.left = numberArea.right + gap.cx;
    const std::wstring code = formatColour(colour);
    DrawTextW(dc, code.c_str(), int(code.size()), &codeArea, line);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &item.rcItem);
}

// True means the control belongs here, even when the notification is one it ignores, so that
// actOnCommand stops at once.
bool onPaletteCommand(DialogState& state, int id, int code) {
    switch (id) {
        case IDC_PALETTE_LIST:
            if (code == LBN_DBLCLK) editList(state, PaletteOperation::Edit);
            return true;
        case IDC_PALETTE_ADD:
        case IDC_PALETTE_EDIT:
        case IDC_PALETTE_REMOVE:
        case IDC_PALETTE_UP:
        case IDC_PALETTE_DOWN:
            if (code == BN_CLICKED) editList(state, operationOf(id));
            return true;
        case IDC_BACKGROUND_COLOUR:
            if (code == BN_CLICKED) chooseFieldColour(state, &Settings::BackgroundColor);
            return true;
        case IDC_WASP_COLOUR:
            if (code == BN_CLICKED) chooseFieldColour(state, &Settings::WaspColor);
            return true;
        case IDC_PALETTE_CYCLE:
        case IDC_PALETTE_REVERSE:
        case IDC_TICKS_PER_STEP:
            // Typed values (the RGB hold) count in the conversion; the click
            // just made is read after it, once the preset is Custom.
            readControls(state);
            switchToCustom(state);
            readControls(state);
            updateEnables(state);
            return true;
        case IDC_RESTORE_COLOURS:
            if (code != BN_CLICKED) return true;
            readControls(state);
            state.current = restoreHistoricalColours(state.current);
            loadControls(state);
            markEdited(state);
            return true;
        default:
            return false;
    }
}

}  // namespace quillmoor
