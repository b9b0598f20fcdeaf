#pragma once
// One settings dialog in this process for one test, and what a user does to
// its controls, as the messages that doing it sends.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "dialog/config_dialog.h"
#include "dialog/settings_pages.h"

namespace quillmoor::test {

class OpenDialog {
public:
    explicit OpenDialog(const Settings& settings, std::vector<MonitorInfo> monitors = {}) {
        state.current = settings;
        state.monitors = std::move(monitors);
        dialog = createSettingsDialog(state, nullptr);
        if (!dialog) ADD_FAILURE() << "no dialog, error " << GetLastError();
        ShowWindow(dialog, SW_SHOWNOACTIVATE);
    }
    ~OpenDialog() {
        if (dialog) DestroyWindow(dialog);
        dialogState = nullptr;
        // The dialog posts the quit message that would end the next loop.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    OpenDialog(const OpenDialog&) = delete;
    OpenDialog& operator=(const OpenDialog&) = delete;

    HWND control(int id) const { return pageControl(state, id); }
    // A choice in a drop-down list: the selection, then its notification.
    void choose(int id, int index) {
        SendMessageW(control(id), CB_SETCURSEL, WPARAM(index), 0);
        SendMessageW(GetParent(control(id)), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(control(id)));
    }
    void click(int id) { SendMessageW(control(id), BM_CLICK, 0, 0); }
    void type(int id, const wchar_t* value) { SetWindowTextW(control(id), value); }

    DialogState state;
    HWND dialog = nullptr;
};

}  // namespace quillmoor::test
