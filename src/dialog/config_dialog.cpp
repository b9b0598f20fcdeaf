/*
 * Runs the settings dialog: a modeless window with one child dialog per tab, made modal by
 * disabling its owner and running its own message loop. runConfigDialog admits one instance at a
 * time, loads the stored settings into a DialogState and creates the window; WM_INITDIALOG then
 * builds the pages, fills the controls and starts the preview. The window procedures reach that
 * state through the global dialogState, so it must be set before creation and outlive the window.
 * Destroying the dialog posts the quit message that ends the loop.
 */
#include "dialog/config_dialog.h"

#include <commctrl.h>
#include <uxtheme.h>

#include "common/diagnostic_log.h"
#include "common/launch_self.h"
#include "common/system_library_win.h"
#include "common/version.h"
#include "common/win_owners.h"
#include "dialog/control_ids.h"
#include "dialog/dialog_actions.h"
#include "dialog/settings_pages.h"
#include "present/monitors_win.h"
#include "settings/settings_store.h"

namespace quillmoor {

namespace {

// A second instance finds the open dialog by this caption, so it has to equal the title the window
// shows.
constexpr const wchar_t* dialogCaption = L"Quillmoor Settings";
// In the order of the page resources: tab i shows the dialog template IDD_PAGE_HISTORICAL + i.
constexpr const wchar_t* tabTexts[pageCount] = {L"Historical", L"Animation",   L"Colours",
                                                 L"Display",    L"Performance", L"Advanced"};

// The tab pages' themed background. UxTheme is not one of the DLLs Windows
// always takes from its own folder, so it is not imported but loaded from there.
void enableTabPageTexture(HWND page) {
    using EnableTextureFn = HRESULT(WINAPI*)(HWND, DWORD);
    // Looked up on the first call only. If the function is not available, the pages keep their
    // ordinary background.
    static const auto enable = systemFunction<EnableTextureFn>(L"uxtheme.dll", "EnableThemeDialogTexture");
    if (enable) enable(page, ETDT_ENABLETAB);
}

HWND configOwner = nullptr;  // the window disabled while the dialog runs

void setIcons(HWND dialog) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto load = [&](int metricX, int metricY) {
        // LR_SHARED leaves the icons to the system, so nothing here may destroy them.
        return LPARAM(LoadImageW(instance, MAKEINTRESOURCEW(100), IMAGE_ICON, GetSystemMetrics(metricX),
                                 GetSystemMetrics(metricY), LR_SHARED));
    };
    SendMessageW(dialog, WM_SETICON, ICON_BIG, load(SM_CXICON, SM_CYICON));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, load(SM_CXSMICON, SM_CYSMICON));
}

void createPages(DialogState& state) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (int i = 0; i < pageCount; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(tabTexts[i]);
        SendMessageW(state.tabs, TCM_INSERTITEMW, WPARAM(i), LPARAM(&item));
        const HWND page =
            CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_PAGE_HISTORICAL + i), state.dialog, pageProcedure, 0);
        state.pages[size_t(i)] = page;
        logLine(L"config: page %d -> %p (error %lu)", i, page, page ? 0ul : GetLastError());
        // WS_EX_CONTROLPARENT lets the dialog's keyboard navigation enter the page's controls;
        // without it, Tab would treat the page as a single item.
        if (page) SetWindowLongPtrW(page, GWL_EXSTYLE, GetWindowLongPtrW(page, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    }

    RECT area{};
    GetWindowRect(state.tabs, &area);
    // Passing 2 points converts the whole rectangle from screen to dialog coordinates.
    // TCM_ADJUSTRECT with FALSE then shrinks it from the control's outline to the area inside the
    // tabs.
    MapWindowPoints(nullptr, state.dialog, reinterpret_cast<POINT*>(&area), 2);
    SendMessageW(state.tabs, TCM_ADJUSTRECT, FALSE, LPARAM(&area));
    for (int i = 0; i < pageCount; ++i) {
        const HWND page = state.pages[size_t(i)];
        if (!page) continue;
        // Inserting the page right behind the tab control in Z order makes Tab move from the tabs
        // into the page. Only page 0 starts visible.
        SetWindowPos(page, state.tabs, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOACTIVATE | (i == 0 ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        enableTabPageTexture(page);
    }
    fillPages(state);
}

void initialise(DialogState& state, HWND dialog) {
    state.dialog = dialog;
    state.tabs = GetDlgItem(dialog, IDC_TABS);
    setIcons(dialog);
    SetDlgItemTextW(dialog, IDC_VERSION, L"Version " QUILLMOOR_VERSION_WIDE);
    logLine(L"config: WM_INITDIALOG");
    state.loading = true;
    createPages(state);
    logLine(L"config: pages created");
    loadControls(state);
    logLine(L"config: controls loaded");
    EnableWindow(GetDlgItem(dialog, IDC_APPLY), FALSE);
    selectPage(state, 0);
    // Created last, because its callback reads the controls, which must exist and be loaded by
    // then. The callback holds a reference to the state, so the pane must not outlive it.
    state.preview = std::make_unique<PreviewPane>(dialog, GetDlgItem(dialog, IDC_PREVIEW_PANE), [&state] {
        readControls(state);
        return state.current;
    });
}

// Activation goes back to an enabled owner only.
void closeDialog(const DialogState& state) {
    if (configOwner) EnableWindow(configOwner, TRUE);
    DestroyWindow(state.dialog);
}

void onCommand(DialogState& state, int id) {
    switch (id) {
        case IDOK:
            // A failed save leaves the dialog open, with the user's entries still in it.
            if (saveCurrentSettings(state)) closeDialog(state);
            break;
        case IDCANCEL:
            closeDialog(state);
            break;
        case IDC_APPLY:
            saveCurrentSettings(state);
            break;
        case IDC_RESTORE_DEFAULTS:
            restoreDefaults(state);
            break;
        case IDC_PREVIEW_NOW:
            writePendingAndLaunch(state, L"/s /pending");
            break;
        case IDC_WATCH_NOW:
            writePendingAndLaunch(state, L"/watch /pending");
            break;
        case IDC_BENCHMARK:
            launchSelf(L"/benchmark");
            break;
        default:
            break;
    }
}

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogState* state = dialogState;
    // Without a state there is nothing to work on, so the message gets its default handling.
    if (!state) return FALSE;
    switch (message) {
        case WM_INITDIALOG:
            initialise(*state, dialog);
            return TRUE;
        case WM_COMMAND:
            // The low word is the control's id. Enter and Escape arrive here too, since
            // IsDialogMessageW turns them into IDOK or the default button's id, and IDCANCEL.
            onCommand(*state, LOWORD(wParam));
            return TRUE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->idFrom == IDC_TABS && header->code == UINT(TCN_SELCHANGE))
                selectPage(*state, int(SendMessageW(state->tabs, TCM_GETCURSEL, 0, 0)));
            return TRUE;
        }
        case WM_CLOSE:
            closeDialog(*state);
            return TRUE;
        case WM_SIZE:
            // The preview is missing until WM_INITDIALOG has finished, and sizing messages can
            // arrive before that.
            if (state->preview) state->preview->setMinimised(wParam == SIZE_MINIMIZED);
            return FALSE;
        // A modal window over the dialog (a message box, the colour chooser) disables it.
        case WM_ENABLE:
            // wParam is zero when the window is being disabled, hence the negation.
            if (state->preview) state->preview->setBlocked(!wParam);
            return FALSE;
        case WM_DESTROY:
            state->preview.reset();  // before the picture window goes
            PostQuitMessage(0);
            return TRUE;
        default:
            return FALSE;
    }
}

bool isTabKeyMessage(const MSG& message) {
    // The high bit of GetKeyState means the key is down.
    return message.message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000) &&
           (message.wParam == VK_TAB || message.wParam == VK_PRIOR || message.wParam == VK_NEXT);
}

int runMessageLoop(DialogState& state) {
    MSG message;
    // Ends on WM_QUIT, which returns 0, and on an error, which returns -1.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Must come before IsDialogMessageW, which handles Tab itself as a move between controls.
        if (isTabKeyMessage(message)) {
            const int next = pageForKey(state.currentPage, UINT(message.wParam), true,
                                        (GetKeyState(VK_SHIFT) & 0x8000) != 0);
            if (next >= 0) {
                selectPage(state, next);
                SetFocus(state.tabs);
                continue;
            }
        }
        if (state.dialog && IsDialogMessageW(state.dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

// Returns the page to switch to, or -1 if the key does not change pages. Both directions wrap
// around: with six pages, going forward from 5 gives (5 + 1) % 6 = 0, and back from 0 gives (0 + 6
// - 1) % 6 = 5. Adding pageCount first keeps the remainder from being negative.
int pageForKey(int currentPage, UINT key, bool control, bool shift) {
    if (!control) return -1;
    const bool forward = (key == VK_TAB && !shift) || key == VK_NEXT;
    const bool backward = (key == VK_TAB && shift) || key == VK_PRIOR;
    if (forward) return (currentPage + 1) % pageCount;
    if (backward) return (currentPage + pageCount - 1) % pageCount;
    return -1;
}

void selectPage(DialogState& state, int index) {
    // Also catches the -1 that TCM_GETCURSEL returns when no tab is selected.
    if (index < 0 || index >= pageCount) return;
    for (int i = 0; i < pageCount; ++i)
        if (const HWND page = state.pages[size_t(i)]) ShowWindow(page, i == index ? SW_SHOW : SW_HIDE);
    state.currentPage = index;
    // Needed when the change came from the keyboard. The message sends no TCN_SELCHANGE, so this
    // does not call selectPage again.
    SendMessageW(state.tabs, TCM_SETCURSEL, WPARAM(index), 0);
}

HWND createSettingsDialog(DialogState& state, HWND owner) {
    // Set before creation, because WM_INITDIALOG arrives while CreateDialogParamW is still
    // running.
    dialogState = &state;
    const HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS), owner,
                                           dialogProcedure, 0);
    logLine(L"config: dialog %p (error %lu)", dialog, dialog ? 0ul : GetLastError());
    if (!dialog) dialogState = nullptr;
    return dialog;
}

int runConfigDialog(uint64_t parentWindow) {
    // CreateMutexW returns a valid handle even if the mutex already exists; only the last error
    // tells the two apart, so an old value is cleared first.
    SetLastError(0);
    UniqueHandle mutex(CreateMutexW(nullptr, TRUE, L"Local\\Quillmoor.Config"));
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (const HWND open = FindWindowW(L"#32770", dialogCaption)) SetForegroundWindow(open);
        return 0;
    }
    // Comes after the instance check, so a second start cannot delete the pending settings of a
    // dialog that is still open.
    deleteSettingsKey(pendingSettingsKey);

    DialogState state;
    // Read before the log starts, since the settings decide whether there is one.
    readSettingsKey(state.current, mainSettingsKey);
    startLog(state.current.DiagnosticLogging);
    const HWND given = reinterpret_cast<HWND>(uintptr_t(parentWindow));
    logLine(L"config: start, parent %p", given);
    state.monitors = enumerateMonitors();
    // A null handle, or one whose window has closed, leaves the dialog without an owner.
    configOwner = IsWindow(given) ? given : nullptr;

    if (!createSettingsDialog(state, configOwner)) {
        configOwner = nullptr;
        return 1;
    }
    // Disabled only once the dialog exists, so the failure path above has no owner to enable
    // again.
    if (configOwner) EnableWindow(configOwner, FALSE);
    ShowWindow(state.dialog, SW_SHOW);
    SetForegroundWindow(state.dialog);

    runMessageLoop(state);

    // closeDialog has normally enabled the owner already. Repeating it does no harm and covers a
    // dialog destroyed in another way.
    if (configOwner) {
        EnableWindow(configOwner, TRUE);
        SetForegroundWindow(configOwner);
    }
    configOwner = nullptr;
    // The state is about to go out of scope, so the global pointer must not keep its address.
    dialogState = nullptr;
    ReleaseMutex(mutex.get());
    return 0;
}

}  // namespace quillmoor
