/*
 * Carries values between the pages' controls and state.current. loadControls writes the settings
 * out, readControls collects them back, and pageProcedure passes the pages' messages to handlers
 * that read, change and show the settings again. The controls win at a read, so a field changed in
 * code has to be shown before the next readControls. state.loading marks changes made by the
 * program; onCommand ignores notifications while it is set. fillPages has to run before the first
 * loadControls, since a list selection needs its items.
 */
#include "dialog/settings_pages.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "common/folders.h"
#include "common/launch_self.h"
#include "dialog/control_ids.h"
#include "dialog/dialog_actions.h"
#include "dialog/info_texts.h"
#include "dialog/number_text.h"
#include "dialog/page_texts.h"
#include "dialog/page_values.h"
#include "dialog/palette_editor.h"
#include "settings/colour_text.h"
#include "raster/palette.h"

namespace quillmoor {

// The state that the pages share through pageProcedure, which gets only a window handle; while
// this is null the pages handle no message.
DialogState* dialogState = nullptr;

// A control's id names its page by its hundreds: 1100 to 1199 is page 0, and 1234 gives 12 - 11 =
// 1. An id outside the pages, or a page without a window, gives null.
HWND pageControl(const DialogState& state, int id) {
    const int page = id / 100 - 11;
    if (page < 0 || page >= pageCount || !state.pages[size_t(page)]) return nullptr;
    return GetDlgItem(state.pages[size_t(page)], id);
}

// The focus leaves before the control is disabled, because a disabled window that keeps it would
// leave the keyboard without a target. With an heir, WM_NEXTDLGCTL takes its handle and TRUE;
// without one, 0 and FALSE mean the next control in tab order.
void enableControl(const DialogState& state, HWND control, bool enabled, HWND heir) {
    if (!enabled && control && GetFocus() == control)
        SendMessageW(state.dialog, WM_NEXTDLGCTL, heir ? WPARAM(heir) : 0, heir ? TRUE : FALSE);
    EnableWindow(control, enabled ? TRUE : FALSE);
}

namespace {

// A missing control answers 0, the same as an unchecked box or the first list entry.
LRESULT send(const DialogState& state, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    const HWND control = pageControl(state, id);
    return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

bool isChecked(const DialogState& state, int id) { return send(state, id, BM_GETCHECK) == BST_CHECKED; }

void setText(const DialogState& state, int id, const std::wstring& text) {
    if (const HWND control = pageControl(state, id)) SetWindowTextW(control, text.c_str());
}

// Changes made by the program, not the user: edits send EN_CHANGE for them.
template <typename Change>
void quietly(DialogState& state, Change change) {
    // Calls nest: loadControls has the flag set when it calls refreshPaletteList, so the old value
    // returns here instead of false.
    const bool wasLoading = state.loading;
    state.loading = true;
    change();
    state.loading = wasLoading;
}

void applyValue(const DialogState& state, const ControlValue& value) {
    switch (value.kind) {
        case ControlValue::Kind::Text:
            setText(state, value.id, value.text);
            break;
        case ControlValue::Kind::Selection:
            send(state, value.id, CB_SETCURSEL, WPARAM(value.selection));
            break;
        case ControlValue::Kind::Check:
            send(state, value.id, BM_SETCHECK, value.checked ? BST_CHECKED : BST_UNCHECKED);
            break;
    }
}

// Holds only a reference to the state, so it is made for one read and dropped, as readControls
// does.
class PageControls final : public ControlReader {
public:
    explicit PageControls(const DialogState& state) : state_(state) {}
    int32_t selection(int id) const override { return int32_t(send(state_, id, CB_GETCURSEL)); }
    bool checked(int id) const override { return isChecked(state_, id); }
    std::wstring text(int id) const override {
        wchar_t buffer[32] = {};  // only 31 characters count
        if (const HWND control = pageControl(state_, id)) GetWindowTextW(control, buffer, 32);
        return buffer;
    }

private:
    const DialogState& state_;
};

Settings validatedCopy(const DialogState& state) {
    Settings copy = state.current;
    validateSettings(copy);
    return copy;
}

void openLogFolder(const DialogState& state) {
    ShellExecuteW(state.dialog, L"open", appDataFolder().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void applyPreset(DialogState& state, int id) {
    // Collects what the controls hold first, since loadControls below writes them again from
    // state.current.
    readControls(state);
    Settings& s = state.current;
    switch (id) {
        case IDC_PRESET_VERIFIED:
            applyHistoricalDefaults(s, s.Variant);
            s.ColorPreset = 0;
            s.SaturationPerMille = 1.0f;
            break;
        case IDC_PRESET_RGB: s.ColorPreset = 1; break;
        case IDC_PRESET_MONOCHROME: s.ColorPreset = 2; break;
        case IDC_PRESET_HISTORICAL: applyHistoricalDefaults(s, s.Variant); break;
    }
    // The preset changed fields behind the controls; without this the next readControls would take
    // the old values back from them.
    loadControls(state);
    markEdited(state);
}

void onVariantChanged(DialogState& state) {
    readControls(state);
    quietly(state, [&] {
        setText(state, IDC_SOURCE_TEXT, variantSourceText(state.current.Variant));
        // XOR drawing exists only for the xswarm variants.
        if (state.current.Variant == 0) send(state, IDC_XOR_DRAW, BM_SETCHECK, BST_UNCHECKED);
    });
    // The variant takes part in building the palette, so the colours shown may change with it.
    refreshPaletteList(state);
    updateEnables(state);
}

// The cycle box shows the newly chosen preset's cycling, from the stored
// fields: read back while the box still showed the previous preset, it would
// hand that preset's cycling to Custom.
void showPresetCycling(DialogState& state) {
    Settings chosen = state.current;
    // No selection reads as -1 and counts as preset 0.
    chosen.ColorPreset = std::max(0, int32_t(send(state, IDC_COLOUR_PRESET, CB_GETCURSEL)));
    const bool cycle = buildPalette(chosen, chosen.Variant != 0).cycle;
    quietly(state, [&] { send(state, IDC_PALETTE_CYCLE, BM_SETCHECK, cycle ? BST_CHECKED : BST_UNCHECKED); });
}

void onSettingChanged(DialogState& state, int id) {
    if (id == IDC_COLOUR_PRESET) showPresetCycling(state);
    readControls(state);
    if (id == IDC_COLOUR_PRESET) refreshPaletteList(state);
    updateEnables(state);
    updateDisplayInfo(state);
    updateHardwareInfo(state);
}

void actOnCommand(DialogState& state, int id, int code) {
    // A double click is none of the three codes let through below, so it is passed on first.
    if (id == IDC_PALETTE_LIST && code == LBN_DBLCLK) {
        onPaletteCommand(state, id, code);
        return;
    }
    const bool clicked = code == BN_CLICKED;
    // LBN_SELCHANGE has the same value, so selecting a palette entry gets through too;
    // onPaletteCommand takes it and does nothing.
    const bool selected = code == CBN_SELCHANGE;
    const bool typed = code == EN_CHANGE;
    if (!clicked && !selected && !typed) return;
    if (!startsAnAction(id)) markEdited(state);
    if (onPaletteCommand(state, id, code)) return;

    switch (id) {
        case IDC_VARIANT:
            if (selected) onVariantChanged(state);
            break;
        case IDC_PRESET_VERIFIED:
        case IDC_PRESET_RGB:
        case IDC_PRESET_MONOCHROME:
        case IDC_PRESET_HISTORICAL:
            if (clicked) applyPreset(state, id);
            break;
        case IDC_BEES:
            if (typed) {
                readControls(state);
                updateDisplayInfo(state);
            }
            break;
        case IDC_SATURATION:
            if (typed) {
                readControls(state);
                refreshPaletteList(state);
            }
            break;
        case IDC_RANDOM_SEED:
        case IDC_DRIFT:
        case IDC_COLOUR_PRESET:
        case IDC_DISPLAY_MODE:
        case IDC_HISTORICAL_SIZE:
        case IDC_PIXEL_SCALE:
        case IDC_MONITOR_MODE:
        case IDC_DENSITY:
        case IDC_PROFILE:
            if (clicked || selected) onSettingChanged(state, id);
            break;
        case IDC_MANUAL_WORKERS:
            if (typed) onSettingChanged(state, id);
            break;
        case IDC_RUN_BENCHMARK:
            launchSelf(L"/benchmark");
            break;
        case IDC_RESET_ALL:
            resetAllSettings(state);
            break;
        case IDC_OPEN_LOG_FOLDER:
            openLogFolder(state);
            break;
        case IDC_DIAGNOSTICS:
            launchSelf(L"/diagnostics");
            break;
        default:
            break;  // read with the next collection
    }
}

void onCommand(DialogState& state, int id, int code) {
    if (state.loading) return;
    actOnCommand(state, id, code);
    const bool typed = code == EN_CHANGE;
    // Comes after the command has been handled, so that the preview sees its result. Typing passes
    // true and waits for the keys to rest, while clicks and selections take effect at once.
    if (state.preview && (typed || code == BN_CLICKED || code == CBN_SELCHANGE)) state.preview->follow(typed);
}

// The arrows of an up-down start from what the edit shows, so that text
// beyond the range comes back into it; the up-down's own count is not used.
bool onUpDownArrow(DialogState& state, const NMUPDOWN& change) {
    for (const NumberRange& range : numberRanges(cpuTopology().logicalProcessors)) {
        if (range.upDown != int(change.hdr.idFrom)) continue;
        wchar_t typed[32] = {};
        GetWindowTextW(pageControl(state, range.edit), typed, 32);
        // Set without quietly, so the resulting EN_CHANGE goes through onCommand just as typed
        // text does.
        setText(state, range.edit, std::to_wstring(steppedNumber(typed, change.iDelta, range.low, range.high)));
        return true;
    }
    return false;
}

}  // namespace

INT_PTR CALLBACK pageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    // Some messages (WM_MEASUREITEM) come before the page's WM_INITDIALOG,
    // and none may act before the dialog exists.
    DialogState* state = dialogState;
    if (!state) return FALSE;
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            onCommand(*state, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_MEASUREITEM: {
            auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (item.CtlID != IDC_PALETTE_LIST) return FALSE;
            measurePaletteItem(page, item);
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item.CtlID != IDC_PALETTE_LIST) return FALSE;
            drawPaletteItem(item);
            return TRUE;
        }
        case WM_DPICHANGED_AFTERPARENT:
            if (GetDlgItem(page, IDC_PALETTE_LIST)) updatePaletteItemHeight(page);
            return FALSE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // The code is checked before the cast, as other notifications need not carry an
            // NMUPDOWN.
            if (header->code != UINT(UDN_DELTAPOS) ||
                !onUpDownArrow(*state, *reinterpret_cast<const NMUPDOWN*>(lParam)))
                return FALSE;
            // A dialog procedure answers a notification through DWLP_MSGRESULT, its own TRUE
            // meaning only that the message was handled; the nonzero answer stops the up-down from
            // moving its own position.
            SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);  // the edit already shows the new value
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// Meant to run once for a set of pages: CB_ADDSTRING appends, so a second run would double the
// lists.
void fillPages(DialogState& state) {
    for (const int id : fixedChoiceLists())
        for (const std::wstring& item : choiceItems(id)) send(state, id, CB_ADDSTRING, 0, LPARAM(item.c_str()));
    for (const MonitorInfo& monitor : state.monitors)
        send(state, IDC_SELECTED_MONITOR, CB_ADDSTRING, 0, LPARAM(describeMonitor(monitor).c_str()));
    // 32-bit ranges: a 16-bit range cannot hold a million bees.
    for (const NumberRange& range : numberRanges(cpuTopology().logicalProcessors))
        send(state, range.upDown, UDM_SETRANGE32, WPARAM(range.low), LPARAM(range.high));
    quietly(state, [&] {
        setText(state, IDC_ANIMATION_NOTE, animationNote());
        setText(state, IDC_COLOURS_NOTE, coloursNote());
        setText(state, IDC_ATTRIBUTION, attributionText());
    });
}

void loadControls(DialogState& state) {
    state.loading = true;
    for (const ControlValue& value : controlValues(state.current, state.monitors.size())) applyValue(state, value);
    refreshPaletteList(state);
    state.loading = false;
    // Comes after the values, because updateEnables reads two check boxes from the pages. The flag
    // is already off; the info updates set it again for themselves.
    updateEnables(state);
    updateDisplayInfo(state);
    updateHardwareInfo(state);
    if (state.preview) state.preview->follow(false);
}

void readControls(DialogState& state) { readControlValues(state.current, PageControls(state)); }

// The seed and drift boxes are asked directly; the rest follows state.current, which has to be up
// to date.
void updateEnables(DialogState& state) {
    for (const ControlEnable& enable :
         controlEnables(state.current, isChecked(state, IDC_RANDOM_SEED), isChecked(state, IDC_DRIFT)))
        if (const HWND control = pageControl(state, enable.id)) enableControl(state, control, enable.enabled);
}

void updateDisplayInfo(DialogState& state) {
    quietly(state, [&] { setText(state, IDC_DISPLAY_INFO, displayInfoText(validatedCopy(state), state.monitors)); });
}

void updateHardwareInfo(DialogState& state) {
    quietly(state, [&] {
        setText(state, IDC_HARDWARE_INFO,
                hardwareInfoText(validatedCopy(state), cpuFeatures(), cpuTopology(), platform::powerStatus()));
    });
}

// Rebuilds the list from state.current and keeps the selected index, not the selected colour:
// after a move the caller selects anew, as editList does.
void refreshPaletteList(DialogState& state) {
    quietly(state, [&] {
        const LRESULT selected = send(state, IDC_PALETTE_LIST, LB_GETCURSEL);
        send(state, IDC_PALETTE_LIST, LB_RESETCONTENT);
        const std::vector<uint32_t> entries = paletteEntries(state.current);
        for (size_t i = 0; i < entries.size(); ++i) {
            const LRESULT item =
                send(state, IDC_PALETTE_LIST, LB_ADDSTRING, 0, LPARAM(formatColour(entries[i]).c_str()));
            // Uses the index LB_ADDSTRING returns, so the colour lands on its own item even if the
            // list orders items itself.
            send(state, IDC_PALETTE_LIST, LB_SETITEMDATA, WPARAM(item), LPARAM(entries[i]));
        }
        // An index past the end of a shorter list is refused, which leaves nothing selected.
        if (selected >= 0) send(state, IDC_PALETTE_LIST, LB_SETCURSEL, WPARAM(selected));
    });
}

}  // namespace quillmoor
