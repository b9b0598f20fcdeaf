#include "reports/report_window.h"

#include <commdlg.h>
#include <objbase.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <stop_token>
#include <thread>

#include "common/diagnostic_log.h"
#include "common/dpi_win.h"
#include "common/platform.h"
#include "common/text_files.h"
#include "common/win_owners.h"
#include "reports/report_ids.h"
#include "reports/report_layout.h"
#include "reports/report_text.h"

namespace quillmoor {

namespace {

struct ReportWindowState {
    std::wstring title;
    std::wstring defaultFileName;
    std::wstring reportText;  // line feeds only; empty until finished
    ReportProducer producer;
    std::jthread worker;
    UniqueGdiObject font;
    bool finished = false;
};

std::wstring exceptionReason() {
    try {
        throw;
    } catch (const std::exception& error) {
        return utf8ToWide(error.what());
    } catch (...) {
        return L"unknown error";
    }
}

// Progress and the text so far are dropped when the window's queue refuses
// them, as later ones replace them; the finished text is offered again until
// the window takes it, as the window cannot close without it. A stop request
// or a window gone ends the attempts.
void postFinished(std::stop_token stop, HWND window, WPARAM failed, std::unique_ptr<std::wstring> text) {
    while (!PostMessageW(window, reportFinishedMessage, failed, LPARAM(text.get()))) {
        if (stop.stop_requested() || !IsWindow(window)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    text.release();  // the window owns it now
}

void produceReport(std::stop_token stop, const ReportProducer& producer, HWND window) {
    platform::setCurrentThreadName("Quillmoor report");
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const auto poster = [window](UINT message) {
        return [window, message](const std::wstring& posted) {
            auto text = std::make_unique<std::wstring>(posted);
            if (PostMessageW(window, message, 0, LPARAM(text.get()))) text.release();
        };
    };
    const ReportFeedback feedback{poster(reportProgressMessage), poster(reportSoFarMessage)};
    // Allocated first, so that a report that was produced can always be delivered.
    auto text = std::make_unique<std::wstring>();
    WPARAM failed = 0;
    try {
        *text = producer(feedback);
    } catch (...) {
        *text = reportFailureText(exceptionReason());
        failed = 1;
    }
    postFinished(stop, window, failed, std::move(text));
    if (SUCCEEDED(com)) CoUninitialize();
}

void setStatus(HWND dialog, const wchar_t* text) { SetDlgItemTextW(dialog, IDC_REPORT_STATUS, text); }

void enableButtons(HWND dialog, bool enable) {
    for (const int id : {IDC_REPORT_COPY, IDC_REPORT_SAVE, IDCANCEL}) EnableWindow(GetDlgItem(dialog, id), enable);
}

// 9 points at the window's DPI.
void setTextFont(HWND dialog, ReportWindowState& state, UINT dpi) {
    UniqueGdiObject font(CreateFontW(-MulDiv(9, int(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                     FIXED_PITCH | FF_MODERN, L"Consolas"));
    if (!font) return;
    SendDlgItemMessageW(dialog, IDC_REPORT_TEXT, WM_SETFONT, WPARAM(font.get()), TRUE);
    state.font = std::move(font);  // the old font only after the control let go of it
}

void layOut(HWND dialog) {
    RECT units{7, 14, 50, 0};  // margin and button width horizontal, button height vertical
    MapDialogRect(dialog, &units);
    RECT client{};
    GetClientRect(dialog, &client);
    const auto rects = layoutReport(client.right, client.bottom, {units.left, units.top, units.right});
    const int ids[reportControlCount] = {IDC_REPORT_TEXT, IDC_REPORT_STATUS, IDC_REPORT_COPY, IDC_REPORT_SAVE,
                                         IDCANCEL};
    for (int i = 0; i < reportControlCount; ++i) {
        const ControlRect& r = rects[size_t(i)];
        MoveWindow(GetDlgItem(dialog, ids[i]), r.x, r.y, r.width, r.height, TRUE);
    }
}

// The block is filled before the clipboard is opened, and the clipboard is
// closed again on every path: an open clipboard blocks every other program.
bool copyToClipboard(HWND window, const std::wstring& text) {
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block) return false;
    void* memory = GlobalLock(block);
    if (!memory) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(memory, text.c_str(), bytes);
    GlobalUnlock(block);
    if (!OpenClipboard(window)) {
        GlobalFree(block);
        return false;
    }
    const bool placed = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, block);
    if (!placed) GlobalFree(block);
    CloseClipboard();
    return placed;
}

void saveReport(HWND dialog, const ReportWindowState& state) {
    wchar_t path[260] = {};
    state.defaultFileName.copy(path, 259);
    OPENFILENAMEW dialogSpec{};
    dialogSpec.lStructSize = sizeof dialogSpec;
    dialogSpec.hwndOwner = dialog;
    dialogSpec.lpstrFilter = L"Markdown (*.md)\0*.md\0Text (*.txt)\0*.txt\0All files\0*.*\0";
    dialogSpec.lpstrFile = path;
    dialogSpec.nMaxFile = 260;
    dialogSpec.lpstrDefExt = L"md";
    dialogSpec.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&dialogSpec)) return;
    setStatus(dialog, writeUtf8File(path, state.reportText) ? L"Saved." : L"Could not save the file.");
}

// The newest section at the bottom of the box, where the eye follows it.
void caretToEnd(HWND dialog) {
    const HWND box = GetDlgItem(dialog, IDC_REPORT_TEXT);
    const LRESULT end = SendMessageW(box, WM_GETTEXTLENGTH, 0, 0);
    SendMessageW(box, EM_SETSEL, WPARAM(end), LPARAM(end));
    SendMessageW(box, EM_SCROLLCARET, 0, 0);
}

void showSoFar(HWND dialog, const std::wstring& text) {
    SetDlgItemTextW(dialog, IDC_REPORT_TEXT, toCrLf(text).c_str());
    caretToEnd(dialog);
}

void finish(HWND dialog, ReportWindowState& state, std::wstring text, bool failed) {
    state.reportText = std::move(text);
    state.finished = true;
    SetDlgItemTextW(dialog, IDC_REPORT_TEXT, toCrLf(state.reportText).c_str());
    setStatus(dialog, failed ? L"Failed." : L"Finished.");
    enableButtons(dialog, true);
    SendMessageW(dialog, WM_NEXTDLGCTL, WPARAM(GetDlgItem(dialog, IDCANCEL)), TRUE);
}

void initialise(HWND dialog, ReportWindowState& state) {
    SetWindowLongPtrW(dialog, DWLP_USER, LONG_PTR(&state));
    SetWindowTextW(dialog, state.title.c_str());
    SendMessageW(dialog, WM_SETICON, ICON_BIG, LPARAM(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(100))));
    setTextFont(dialog, state, windowDpi(dialog));
    SendDlgItemMessageW(dialog, IDC_REPORT_TEXT, EM_LIMITTEXT, 0, 0);
    setStatus(dialog, L"Running\u2026");
    enableButtons(dialog, false);
    layOut(dialog);
    try {
        state.worker = std::jthread(produceReport, std::cref(state.producer), dialog);
    } catch (...) {
        // No worker, no report: the window says why and can be closed.
        finish(dialog, state, reportFailureText(exceptionReason()), true);
    }
}

INT_PTR CALLBACK reportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        initialise(dialog, *reinterpret_cast<ReportWindowState*>(lParam));
        return FALSE;  // the focus was set
    }
    if (message == WM_GETMINMAXINFO) {
        const TrackingSize minimum = reportMinimumSize(windowDpi(dialog));
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {minimum.width, minimum.height};
        return TRUE;
    }
    auto* state = reinterpret_cast<ReportWindowState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!state) return FALSE;
    switch (message) {
        case reportProgressMessage: {
            const std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(lParam));
            if (!state->finished) setStatus(dialog, text->c_str());
            return TRUE;
        }
        case reportSoFarMessage: {
            const std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(lParam));
            if (!state->finished) showSoFar(dialog, *text);
            return TRUE;
        }
        case reportFinishedMessage: {
            const std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(lParam));
            finish(dialog, *state, std::move(*text), wParam != 0);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                    // The window stays open until the report is there.
                    if (state->finished) EndDialog(dialog, 0);
                    return TRUE;
                case IDC_REPORT_COPY:
                    if (state->finished && copyToClipboard(dialog, toCrLf(state->reportText)))
                        setStatus(dialog, L"Copied to the clipboard.");
                    return TRUE;
                case IDC_REPORT_SAVE:
                    if (state->finished) saveReport(dialog, *state);
                    return TRUE;
                case IDC_REPORT_TEXT:
                    // The dialog selects all of a box that gets the focus, and
                    // under Wine the activation may come after the first
                    // sections: while they arrive, the caret stays with the newest.
                    if (HIWORD(wParam) == EN_SETFOCUS && !state->finished) caretToEnd(dialog);
                    return FALSE;
            }
            return FALSE;
        case WM_CLOSE:
            if (state->finished) EndDialog(dialog, 0);
            return TRUE;
        case WM_SIZE:
            layOut(dialog);
            return TRUE;
        case WM_DPICHANGED:
            // The system rescales the dialog and its own font; the text box's font is ours.
            setTextFont(dialog, *state, LOWORD(wParam));
            return FALSE;
        case WM_DESTROY:
            SendDlgItemMessageW(dialog, IDC_REPORT_TEXT, WM_SETFONT, 0, FALSE);
            state->font.reset();
            return FALSE;
    }
    return FALSE;
}

}  // namespace

std::wstring reportFailureText(const std::wstring& reason) {
    return L"The report could not be completed: " + reason + L"\n";
}

void runReportWindow(HWND owner, const std::wstring& title, ReportProducer producer,
                     const std::wstring& defaultFileName) {
    ReportWindowState state;
    state.title = title;
    state.defaultFileName = defaultFileName;
    state.producer = std::move(producer);
    if (DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_REPORT), owner, reportDialogProc,
                        LPARAM(&state)) == -1)
        logLine(L"report: the window could not be created, error %lu", GetLastError());
    // The worker has ended already, as the window cannot close before the report arrived.
    state.worker.request_stop();
    if (state.worker.joinable()) state.worker.join();
}

}  // namespace quillmoor
