// Reads and drives a report window of another process for the end-to-end
// tests. The window is the dialog with the given caption; waits are polled
// for at most the given seconds.
//   report_driver wait-status CAPTION TEXT SECONDS   exit 0 once the status line reads TEXT
//   report_driver status CAPTION                     the status line
//   report_driver text CAPTION                       the text box, as it holds it
//   report_driver click CAPTION ID                   posts the button's command
//   report_driver clipboard                          the clipboard's Unicode text
//   report_driver save-as PATH SECONDS               types PATH into the save dialog and saves
//   report_driver cancel-save SECONDS                cancels the save dialog and waits until it is gone
//   report_driver answer yes|no SECONDS              answers the question whether to overwrite
//   report_driver focus CAPTION                      "active A focus ID": whether the window is the
//                                                    active one, and the id of the control with the focus
//   report_driver end CAPTION SECONDS                ends the process of that window once it shows
//   report_driver settings                           the one-line summary of the saved settings
//   report_driver hold FILE RELEASE SECONDS          holds FILE open without sharing until RELEASE exists
// Texts are printed as UTF-8 without a line break of their own. Exit code 0,
// 1 when the window or the state did not appear in time, 2 for a usage error.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>

#include "settings/settings.h"
#include "settings/settings_store.h"

namespace {

using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& condition, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void print(const std::wstring& text) {
    if (text.empty()) return;
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), length, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// GetWindowTextW does not ask the windows of other processes for their text.
// The text may grow between the length and the copy (a status line that the
// report's thread updates): a copy that filled the buffer is read again, larger.
std::wstring windowText(HWND window) {
    size_t room = size_t(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 2;
    for (;;) {
        std::wstring text(room, L'\0');
        text.resize(size_t(SendMessageW(window, WM_GETTEXT, text.size(), LPARAM(text.data()))));
        if (text.size() + 1 < room) return text;
        room *= 2;
    }
}

HWND dialog(const wchar_t* caption) { return FindWindowW(L"#32770", caption); }

// The save dialog is the dialog of that caption with a file name box; the
// question whether to overwrite has a No button instead.
HWND dialogWith(int id, int without) {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w;
         w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
        if (IsWindowVisible(w) && GetDlgItem(w, id) && !GetDlgItem(w, without)) return w;
    }
    return nullptr;
}
constexpr int fileNameBox = 1148;

int saveAs(const wchar_t* path, double seconds) {
    HWND saver = nullptr;
    if (!eventually([&] { return (saver = dialogWith(fileNameBox, IDNO)) != nullptr; }, seconds)) return 1;
    const HWND combo = GetDlgItem(saver, fileNameBox);
    const HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
    const HWND box = edit ? edit : combo;
    // The dialog may still fill in its own name after it showed: the path
    // is typed again until it has stayed for a few readings.
    int steady = 0;
    if (!eventually(
            [&] {
                if (windowText(box) == path) return ++steady >= 5;
                steady = 0;
                SendMessageW(box, WM_SETTEXT, 0, LPARAM(path));
                return false;
            },
            seconds))
        return 1;
    return PostMessageW(saver, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(saver, IDOK))) ? 0 : 1;
}

int cancelSave(double seconds) {
    HWND saver = nullptr;
    if (!eventually([&] { return (saver = dialogWith(fileNameBox, IDNO)) != nullptr; }, seconds)) return 1;
    if (!PostMessageW(saver, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(saver, IDCANCEL))))
        return 1;
    // Gone before the next command looks for a save dialog, so that it finds the next one.
    return eventually([&] { return !IsWindow(saver); }, seconds) ? 0 : 1;
}

int answer(bool yes, double seconds) {
    HWND question = nullptr;
    if (!eventually([&] { return (question = dialogWith(IDNO, fileNameBox)) != nullptr; }, seconds)) return 1;
    const int id = yes ? IDYES : IDNO;
    return PostMessageW(question, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(question, id))) ? 0 : 1;
}

int clipboard() {
    if (!eventually([] { return OpenClipboard(nullptr) != FALSE; }, 10)) return 1;
    std::wstring text;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    print(text);
    return 0;
}

int hold(const wchar_t* path, const wchar_t* release, double seconds) {
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    eventually([&] { return GetFileAttributesW(release) != INVALID_FILE_ATTRIBUTES; }, seconds);
    CloseHandle(file);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // texts exactly as held, carriage returns included
    const std::wstring command = argc > 1 ? argv[1] : L"";
    const auto number = [&](int i) { return argc > i ? std::wcstod(argv[i], nullptr) : 0.0; };
    if (command == L"wait-status" && argc > 4) {
        const std::wstring wanted = argv[3];
        return eventually(
                   [&] {
                       const HWND w = dialog(argv[2]);
                       return w && windowText(GetDlgItem(w, 2204)) == wanted;
                   },
                   number(4))
                   ? 0
                   : 1;
    }
    if ((command == L"status" || command == L"text") && argc > 2) {
        const HWND w = dialog(argv[2]);
        if (!w) return 1;
        print(windowText(GetDlgItem(w, command == L"status" ? 2204 : 2201)));
        return 0;
    }
    if (command == L"end" && argc > 3) {
        // A report window cannot be closed before its report is complete;
        // tests that only start one end its process.
        HWND w = nullptr;
        if (!eventually([&] { return (w = dialog(argv[2])) != nullptr; }, number(3))) return 1;
        DWORD processId = 0;
        GetWindowThreadProcessId(w, &processId);
        const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
        if (!process) return 1;
        const bool ended = TerminateProcess(process, 0) && WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
        CloseHandle(process);
        return ended ? 0 : 1;
    }
    if (command == L"focus" && argc > 2) {
        const HWND w = dialog(argv[2]);
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        if (!w || !GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &gui)) return 1;
        std::printf("active %d focus %d", gui.hwndActive == w ? 1 : 0, gui.hwndFocus ? GetDlgCtrlID(gui.hwndFocus) : 0);
        return 0;
    }
    if (command == L"click" && argc > 3) {
        const HWND w = dialog(argv[2]);
        const int id = int(std::wcstol(argv[3], nullptr, 10));
        return w && PostMessageW(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(w, id))) ? 0 : 1;
    }
    if (command == L"clipboard") return clipboard();
    if (command == L"save-as" && argc > 3) return saveAs(argv[2], number(3));
    if (command == L"cancel-save" && argc > 2) return cancelSave(number(2));
    if (command == L"answer" && argc > 3) return answer(std::wstring(argv[2]) == L"yes", number(3));
    if (command == L"settings") {
        print(quillmoor::describeSettings(quillmoor::loadSettings(false)));
        return 0;
    }
    if (command == L"hold" && argc > 4) return hold(argv[2], argv[3], number(4));
    return 2;
}
