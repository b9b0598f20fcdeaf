// Drives the settings dialog of another process for the end-to-end tests.
// Controls are found by id on the dialog or any of its pages.
//   dialog_driver find [SECONDS]         exit 0 when the dialog shows (within the seconds)
//   dialog_driver gone [SECONDS]         exit 0 when no dialog exists (within the seconds)
//   dialog_driver expect ID WHAT VALUE [SECONDS]
//                                        until WHAT (text, enabled, visible, checked, selection of a
//                                        drop-down list, item and count of a list)
//                                        equals VALUE; else prints it and exits 4
//   dialog_driver text ID                the control's text as UTF-8
//   dialog_driver settext ID TEXT        WM_SETTEXT (an edit then notifies its page)
//   dialog_driver click ID               BM_CLICK, returning even when the click opens a box
//   dialog_driver select ID INDEX        selects a drop-down item and notifies as a user's choice does
//   dialog_driver state ID               "enabled E visible V checked C selection S"
//   dialog_driver tab INDEX              selects a tab as a click on it does
//   dialog_driver box [SECONDS]          the text of the open "Quillmoor" message box ("\n" as is)
//   dialog_driver answer ID              presses a button (IDOK 1, IDYES 6, IDNO 7) of that box
//   dialog_driver owner HWND-DECIMAL     "enabled E" of that window
//   dialog_driver layout                 checks every page's controls; one line per fault
//   dialog_driver items ID               a list's items, one "#RRGGBB" (its data) a line
//   dialog_driver pick ID INDEX          selects a list item as a user's click does
//   dialog_driver swatches ID            per visible item "X Y #RRGGBB": its swatch's centre on the screen
//   dialog_driver chooser [SECONDS]      the open colour chooser's red, green and blue, "R G B"
//   dialog_driver choose R G B           sets them and confirms; "choose cancel" cancels
//   dialog_driver enabled                "enabled E" of the dialog itself
//   dialog_driver focus                  the id of the control with the keyboard focus, "dialog" for the
//                                        dialog itself, "none" when no window of its thread has it
//   dialog_driver readonly KEY           the HKCU key's access list grants only reading
//   dialog_driver lockchild KEY          a new subkey of KEY with an empty access list
//   dialog_driver volatile KEY           creates the HKCU key as a volatile key
//   dialog_driver delete KEY             deletes the HKCU key with its subkeys, whatever its access list
//   dialog_driver keydown ID VK          WM_KEYDOWN of that virtual key to the control
//   dialog_driver host SECONDS           a top-level window for that long; prints its handle in decimal
//   dialog_driver hold SECONDS           holds the dialog's single-instance mutex for that long
//   dialog_driver rect ID                "X Y W H": the control's client area on the screen
//   dialog_driver threads                the number of threads of the dialog's process
//   dialog_driver minimise | restore     minimises the dialog or brings it back
// Exit code 0, 1 when the window or control does not exist, 2 on a usage error,
// 3 when the layout check found faults.
#include <windows.h>
#include <aclapi.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

HWND findDialog() { return FindWindowW(L"#32770", L"Quillmoor Settings"); }

std::vector<HWND> pagesOf(HWND dialog) {
    std::vector<HWND> pages;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (std::wstring(name) == L"#32770") pages.push_back(child);
    }
    return pages;
}

HWND findControl(HWND dialog, int id) {
    if (const HWND direct = GetDlgItem(dialog, id)) return direct;
    for (const HWND page : pagesOf(dialog))
        if (const HWND control = GetDlgItem(page, id)) return control;
    return nullptr;
}

void printUtf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), utf8.data(), size, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
}

// GetWindowTextW does not ask controls of other processes for their text.
std::wstring windowText(HWND window) {
    std::wstring text(size_t(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(size_t(SendMessageW(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()))));
    return text;
}

struct BoxSearch {
    HWND dialog;
    HWND box = nullptr;
};
BOOL CALLBACK findBox(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<BoxSearch*>(data);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (window != search->dialog && std::wstring(name) == L"#32770" && windowText(window) == L"Quillmoor" &&
        IsWindowVisible(window)) {
        search->box = window;
        return FALSE;
    }
    return TRUE;
}
HWND findMessageBox(HWND dialog) {
    BoxSearch search{dialog};
    EnumWindows(findBox, LPARAM(&search));
    return search.box;
}

// Layout faults of the controls of one window (a page, or the dialog itself
// without its pages): controls outside its client area, overlapping
// controls (but a group box and what it holds, an up-down and its buddy),
// and labels whose text is wider than their rectangle.
int checkChildren(HWND parent, const char* name, HDC dc) {
    int faults = 0;
    const auto fault = [&](const wchar_t* what, int a, int b) {
        std::printf("%s: %ls %d %d\n", name, what, a, b);
        ++faults;
    };
    RECT bounds{};
    GetClientRect(parent, &bounds);
    MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&bounds), 2);
    struct Item {
        HWND window;
        RECT rect;
        int id;
        std::wstring className;
        LONG style;
    };
    std::vector<Item> items;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        Item item{c, {}, GetDlgCtrlID(c), {}, LONG(GetWindowLongPtrW(c, GWL_STYLE))};
        GetWindowRect(c, &item.rect);
        wchar_t className[64] = {};
        GetClassNameW(c, className, 64);
        item.className = className;
        if (item.className == L"#32770") continue;  // the pages, checked on their own
        items.push_back(item);
    }
    for (const Item& item : items) {
        const RECT& r = item.rect;
        if (r.left < bounds.left || r.top < bounds.top || r.right > bounds.right || r.bottom > bounds.bottom)
            fault(L"outside", item.id, 0);
        const bool label = item.className == L"Static" && (item.style & SS_TYPEMASK) == SS_LEFT;
        const bool button = item.className == L"Button";
        const LONG kind = item.style & BS_TYPEMASK;
        const bool groupBox = button && kind == BS_GROUPBOX;
        if ((label || (button && !groupBox)) && !(item.style & BS_MULTILINE)) {
            const std::wstring text = windowText(item.window);
            RECT extent{0, 0, 0, 0};
            DrawTextW(dc, text.c_str(), int(text.size()), &extent, DT_CALCRECT | DT_SINGLELINE);
            // Check boxes spend about a line height on the box and its gap.
            const LONG room = (r.right - r.left) - (button && kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON
                                                        ? (r.bottom - r.top) + 4
                                                        : 0);
            const bool wraps = label && (r.bottom - r.top) >= 2 * extent.bottom;
            if (extent.right > room && !wraps) {
                std::printf("%s: cut off by %ld: %ls\n", name, extent.right - room, text.c_str());
                ++faults;
            }
        }
        if (groupBox) {  // its caption within its width
            const std::wstring text = windowText(item.window);
            RECT extent{0, 0, 0, 0};
            DrawTextW(dc, text.c_str(), int(text.size()), &extent, DT_CALCRECT | DT_SINGLELINE);
            if (extent.right > (r.right - r.left)) {
                std::printf("%s: cut off by %ld: %ls\n", name, extent.right - (r.right - r.left), text.c_str());
                ++faults;
            }
        }
    }
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j) {
            const Item& a = items[i];
            const Item& b = items[j];
            RECT overlap{};
            if (!IntersectRect(&overlap, &a.rect, &b.rect)) continue;
            const auto isGroup = [](const Item& x) {
                return x.className == L"Button" && (x.style & BS_TYPEMASK) == BS_GROUPBOX;
            };
            const auto isUpDown = [](const Item& x) { return x.className == UPDOWN_CLASSW; };
            if (isGroup(a) || isGroup(b)) continue;
            if ((isUpDown(a) && j == i + 1) || (isUpDown(b) && j == i + 1)) continue;
            fault(L"overlap", a.id, b.id);
        }
    return faults;
}

// Layout faults of every page and of the dialog's own controls.
int checkLayout(HWND dialog) {
    // Font handles do not cross processes: the dialog's font is made again.
    const HDC dc = GetDC(dialog);
    const HFONT font = CreateFontW(-MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                   FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Segoe UI");
    const HGDIOBJ oldFont = SelectObject(dc, font);
    std::vector<HWND> pages = pagesOf(dialog);
    // In tab order: a page's control ids tell its index.
    const auto pageIndex = [](HWND page) {
        const HWND first = GetWindow(page, GW_CHILD);
        for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT))
            if (GetDlgCtrlID(c) > 0) return GetDlgCtrlID(c) / 100 - 11;
        return 0;
    };
    std::sort(pages.begin(), pages.end(), [&](HWND a, HWND b) { return pageIndex(a) < pageIndex(b); });
    int faults = 0;
    for (size_t p = 0; p < pages.size(); ++p) faults += checkChildren(pages[p], ("page " + std::to_string(p)).c_str(), dc);
    faults += checkChildren(dialog, "dialog", dc);
    // The whole dialog on its monitor's work area.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    const RECT& work = monitor.rcWork;
    if (frame.left < work.left || frame.top < work.top || frame.right > work.right || frame.bottom > work.bottom) {
        std::printf("dialog: %ldx%ld beyond the screen's %ldx%ld\n", frame.right - frame.left, frame.bottom - frame.top,
                    work.right - work.left, work.bottom - work.top);
        ++faults;
    }
    SelectObject(dc, oldFont);
    DeleteObject(font);
    ReleaseDC(dialog, dc);
    return faults;
}

bool restrictKey(const wchar_t* path, bool childOnly) {
    HKEY key = nullptr;
    if (childOnly) {
        HKEY parent = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &parent, nullptr)) return false;
        const LONG created =
            RegCreateKeyExW(parent, L"Locked", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegCloseKey(parent);
        if (created) return false;
    } else if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)) {
        return false;
    }
    // An empty list grants nothing; the other grants reading to everyone.
    BYTE aclBuffer[256];
    auto* acl = reinterpret_cast<ACL*>(aclBuffer);
    InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION);
    if (!childOnly) {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        PSID everyone = nullptr;
        AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
        AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone);
        FreeSid(everyone);
    }
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    const LONG result = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// Polls every 50 ms until the test holds or the seconds have passed.
template <typename Test>
bool within(double seconds, Test test) {
    const ULONGLONG end = GetTickCount64() + ULONGLONG(seconds * 1000);
    for (;;) {
        if (test()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(50);
    }
}

std::wstring controlState(HWND control, const std::wstring& what) {
    if (what == L"text") return windowText(control);
    if (what == L"enabled") return IsWindowEnabled(control) ? L"1" : L"0";
    if (what == L"visible") return IsWindowVisible(control) ? L"1" : L"0";
    if (what == L"checked") return std::to_wstring(SendMessageW(control, BM_GETCHECK, 0, 0));
    if (what == L"selection") return std::to_wstring(SendMessageW(control, CB_GETCURSEL, 0, 0));
    if (what == L"item") return std::to_wstring(SendMessageW(control, LB_GETCURSEL, 0, 0));
    if (what == L"count") return std::to_wstring(SendMessageW(control, LB_GETCOUNT, 0, 0));
    return L"?";
}

// The system colour chooser, titled "Color" under Wine: red, green and blue
// are the edits 706 to 708.
HWND findChooser() { return FindWindowW(L"#32770", L"Color"); }

// Runs a message loop for the given seconds, with a window or the mutex.
int hostOrHold(bool host, int seconds) {
    HANDLE mutex = nullptr;
    HWND window = nullptr;
    if (host) {
        window = CreateWindowExW(0, L"Static", L"Quillmoor Test Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                 200, nullptr, nullptr, nullptr, nullptr);
        if (!window) return 1;
        std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    } else {
        mutex = CreateMutexW(nullptr, TRUE, L"Local\\Quillmoor.Config");
        std::printf("held\n");
    }
    std::fflush(stdout);
    const ULONGLONG end = GetTickCount64() + ULONGLONG(seconds) * 1000;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    if (window) DestroyWindow(window);
    if (mutex) CloseHandle(mutex);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring command = argv[1];
    const auto argument = [&](int i) { return i < argc ? argv[i] : L""; };
    const auto number = [&](int i) { return int(std::wcstol(argument(i), nullptr, 0)); };

    if (command == L"readonly") return restrictKey(argument(2), false) ? 0 : 1;
    if (command == L"lockchild") return restrictKey(argument(2), true) ? 0 : 1;
    if (command == L"volatile") {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, argument(2), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr))
            return 1;
        RegCloseKey(key);
        return 0;
    }
    if (command == L"delete") {
        const LONG result = RegDeleteTreeW(HKEY_CURRENT_USER, argument(2));
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ? 0 : 1;
    }
    if (command == L"host" || command == L"hold") return hostOrHold(command == L"host", number(2));
    if (command == L"owner") {
        const HWND window = HWND(uintptr_t(std::wcstoull(argument(2), nullptr, 10)));
        if (!IsWindow(window)) return 1;
        std::printf("enabled %d\n", IsWindowEnabled(window) ? 1 : 0);
        return 0;
    }

    const auto seconds = [&](int i, double otherwise) { return i < argc ? std::wcstod(argv[i], nullptr) : otherwise; };
    // Shown only once its pages and their contents are complete.
    if (command == L"find")
        return within(seconds(2, 0), [] { return findDialog() != nullptr && IsWindowVisible(findDialog()); }) ? 0 : 1;
    if (command == L"gone") return within(seconds(2, 0), [] { return findDialog() == nullptr; }) ? 0 : 1;
    const HWND dialog = findDialog();
    if (!dialog) return 1;
    if (command == L"layout") return checkLayout(dialog) == 0 ? 0 : 3;
    if (command == L"threads") {
        DWORD process = 0;
        GetWindowThreadProcessId(dialog, &process);
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return 1;
        int count = 0;
        THREADENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
            if (entry.th32OwnerProcessID == process) ++count;
        CloseHandle(snapshot);
        std::printf("%d\n", count);
        return 0;
    }
    if (command == L"minimise" || command == L"restore") {
        ShowWindowAsync(dialog, command == L"minimise" ? SW_MINIMIZE : SW_RESTORE);
        return 0;
    }
    if (command == L"enabled") {
        std::printf("enabled %d\n", IsWindowEnabled(dialog) ? 1 : 0);
        return 0;
    }
    if (command == L"focus") {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return 1;
        if (!info.hwndFocus) printUtf8(L"none");
        else if (info.hwndFocus == dialog) printUtf8(L"dialog");
        else printUtf8(std::to_wstring(GetDlgCtrlID(info.hwndFocus)));
        return 0;
    }
    if (command == L"chooser" || command == L"choose") {
        HWND chooser = nullptr;
        if (!within(command == L"chooser" ? seconds(2, 10) : 10, [&] { return (chooser = findChooser()) != nullptr; }))
            return 1;
        if (command == L"chooser") {
            printUtf8(windowText(GetDlgItem(chooser, 706)) + L" " + windowText(GetDlgItem(chooser, 707)) + L" " +
                      windowText(GetDlgItem(chooser, 708)));
            return 0;
        }
        const bool cancel = std::wstring(argument(2)) == L"cancel";
        if (!cancel)
            for (int i = 0; i < 3; ++i) SendMessageW(GetDlgItem(chooser, 706 + i), WM_SETTEXT, 0, LPARAM(argument(2 + i)));
        PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(cancel ? IDCANCEL : IDOK, BN_CLICKED), 0);
        return within(10, [&] { return !IsWindow(chooser); }) ? 0 : 1;
    }
    if (command == L"tab") {
        SendMessageW(GetDlgItem(dialog, 1000), TCM_SETCURFOCUS, WPARAM(number(2)), 0);
        return 0;
    }
    if (command == L"box" || command == L"answer") {
        HWND box = nullptr;
        if (!within(command == L"box" ? seconds(2, 10) : 0, [&] { return (box = findMessageBox(dialog)) != nullptr; }))
            return 1;
        if (command == L"box") {
            printUtf8(windowText(GetDlgItem(box, 0xFFFF)));
            return 0;
        }
        if (!PostMessageW(box, WM_COMMAND, MAKEWPARAM(number(2), BN_CLICKED), 0)) return 1;
        // Answered once the box has gone, so that a box that follows is not taken for it.
        return within(10, [&] { return !IsWindow(box); }) ? 0 : 1;
    }

    const int id = number(2);
    const HWND control = findControl(dialog, id);
    if (!control) return 1;
    if (command == L"text") {
        printUtf8(windowText(control));
        return 0;
    }
    if (command == L"rect") {
        RECT client{};
        GetClientRect(control, &client);
        MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&client), 2);
        std::printf("%ld %ld %ld %ld\n", client.left, client.top, client.right - client.left, client.bottom - client.top);
        return 0;
    }
    if (command == L"settext") {
        SendMessageW(control, WM_SETTEXT, 0, LPARAM(argument(3)));
        return 0;
    }
    if (command == L"click") {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(control, BM_CLICK, 0, 0, SMTO_NORMAL, 1000, &result);
        return 0;
    }
    if (command == L"select") {
        SendMessageW(control, CB_SETCURSEL, WPARAM(number(3)), 0);
        PostMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(control));
        return 0;
    }
    if (command == L"expect") {
        const std::wstring what = argument(3), wanted = argument(4);
        std::wstring got;
        if (within(seconds(5, 10), [&] { return (got = controlState(control, what)) == wanted; })) return 0;
        printUtf8(got);
        return 4;
    }
    if (command == L"items" || command == L"swatches") {
        const int count = int(SendMessageW(control, LB_GETCOUNT, 0, 0));
        const int height = int(SendMessageW(control, LB_GETITEMHEIGHT, 0, 0));
        const int top = int(SendMessageW(control, LB_GETTOPINDEX, 0, 0));
        RECT client{};
        GetClientRect(control, &client);
        for (int i = command == L"items" ? 0 : top; i < count; ++i) {
            const auto colour = uint32_t(SendMessageW(control, LB_GETITEMDATA, WPARAM(i), 0));
            if (command == L"items") {
                std::printf("#%06X\n", colour & 0xFFFFFFu);
                continue;
            }
            // The swatch: the item shrunk by 2, twice as wide as high.
            POINT centre{2 + (height - 4), (i - top) * height + height / 2};
            if (centre.y >= client.bottom) break;
            ClientToScreen(control, &centre);
            std::printf("%ld %ld #%06X\n", centre.x, centre.y, colour & 0xFFFFFFu);
        }
        return 0;
    }
    if (command == L"pick") {
        SendMessageW(control, LB_SETCURSEL, WPARAM(number(3)), 0);
        PostMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), LPARAM(control));
        return 0;
    }
    if (command == L"keydown") {
        SendMessageW(control, WM_KEYDOWN, WPARAM(number(3)), 1);
        return 0;
    }
    if (command == L"state") {
        std::printf("enabled %d visible %d checked %d selection %d\n", IsWindowEnabled(control) ? 1 : 0,
                    IsWindowVisible(control) ? 1 : 0, int(SendMessageW(control, BM_GETCHECK, 0, 0)),
                    int(SendMessageW(control, CB_GETCURSEL, 0, 0)));
        return 0;
    }
    return 2;
}
