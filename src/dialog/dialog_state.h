#pragma once
// Windows only: the one settings dialog of the process, reached by its page
// procedures through one pointer that is set while the dialog exists.
#include <windows.h>

#include <array>
#include <memory>
#include <vector>

#include "dialog/preview_pane.h"
#include "present/monitors.h"
#include "settings/settings.h"

namespace quillmoor {

inline constexpr int pageCount = 6;

struct DialogState {
    Settings current;  // what the pages show and edit
    HWND dialog = nullptr;
    HWND tabs = nullptr;
    std::array<HWND, pageCount> pages{};
    int currentPage = 0;
    bool loading = false;  // set while the program fills controls: no change then is an edit
    std::vector<MonitorInfo> monitors;
    std::array<COLORREF, 16> customColours{};  // the colour chooser's, black at first
    std::unique_ptr<PreviewPane> preview;      // lives as long as the dialog window
};

// Null before the dialog starts and after it ends.
extern DialogState* dialogState;

// A control of any page by its id (ids tell their page: 1100s on the first).
HWND pageControl(const DialogState& state, int id);

// A disabled window cannot keep the keyboard focus, and a dialog whose focus
// went with it no longer answers Tab, Ctrl+Tab or Esc: a focused control
// hands the focus to `heir` (null: the next tab stop) before it is disabled.
void enableControl(const DialogState& state, HWND control, bool enabled, HWND heir = nullptr);

}  // namespace quillmoor
