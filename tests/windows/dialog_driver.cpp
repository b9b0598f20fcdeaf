// Drives the settings dialog of another process for the end-to-end tests.
// Controls are found by id on the dialog or any of its pages.
//   dialog_driver find                   exit 0 when the dialog exists
//   dialog_driver text ID                the control's text as UTF-8
//   dialog_driver settext ID TEXT        WM_SETTEXT (an edit then notifies its page)
//   dialog_driver click ID               BM_CLICK, returning even when the click opens a box
//   dialog_driver select ID INDEX        selects a drop-down item and notifies as a user's choice does
//   dialog_driver state ID               "enabled E visible V checked C selection S"
//   dialog_driver tab INDEX              selects a tab as a click on it does
//   dialog_driver box                    the text of the open "Quillmoor" message box ("\n" as is)
//   dialog_driver answer ID              presses a button (IDOK 1, IDYES 6, IDNO 7) of that box
//   dialog_driver owner HWND-DECIMAL     "enabled E" of that window
//   dialog_driver layout                 checks every page's controls; one line per fault
//   dialog_driver readonly KEY           the HKCU key's access list grants only reading
//   dialog_driver lockchild KEY          a new subkey of KEY with an empty access list
// Exit code 0, 1 when the window or control does not exist, 2 on a usage error,
// 3 when the layout check found faults.
#include <windows.h>
#include <aclapi.h>
#include <commctrl.h>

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

std::wstring windowText(HWND window) {
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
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

// Layout faults of one page: controls outside the page, overlapping
// controls (but a group box and what it holds, an up-down and its buddy),
// and labels whose text is wider than their rectangle.
int checkLayout(HWND dialog) {
    int faults = 0;
    const auto fault = [&](const wchar_t* what, int page, int a, int b) {
        std::printf("page %d: %ls %d %d\n", page, what, a, b);
        ++faults;
    };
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
    for (size_t p = 0; p < pages.size(); ++p) {
        RECT pageRect{};
        GetWindowRect(pages[p], &pageRect);
        struct Item {
            HWND window;
            RECT rect;
            int id;
            std::wstring className;
            LONG style;
        };
        std::vector<Item> items;
        for (HWND c = GetWindow(pages[p], GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            Item item{c, {}, GetDlgCtrlID(c), {}, LONG(GetWindowLongPtrW(c, GWL_STYLE))};
            GetWindowRect(c, &item.rect);
            wchar_t name[64] = {};
            GetClassNameW(c, name, 64);
            item.className = name;
            items.push_back(item);
        }
        for (const Item& item : items) {
            const RECT& r = item.rect;
            if (r.left < pageRect.left || r.top < pageRect.top || r.right > pageRect.right ||
                r.bottom > pageRect.bottom)
                fault(L"outside", int(p), item.id, 0);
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
                    std::printf("page %d: cut off by %ld: %ls\n", int(p), extent.right - room, text.c_str());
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
                fault(L"overlap", int(p), a.id, b.id);
            }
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring command = argv[1];
    const auto argument = [&](int i) { return i < argc ? argv[i] : L""; };
    const auto number = [&](int i) { return int(std::wcstol(argument(i), nullptr, 0)); };

    if (command == L"readonly") return restrictKey(argument(2), false) ? 0 : 1;
    if (command == L"lockchild") return restrictKey(argument(2), true) ? 0 : 1;
    if (command == L"owner") {
        const HWND window = HWND(uintptr_t(std::wcstoull(argument(2), nullptr, 10)));
        if (!IsWindow(window)) return 1;
        std::printf("enabled %d\n", IsWindowEnabled(window) ? 1 : 0);
        return 0;
    }

    const HWND dialog = findDialog();
    if (!dialog) return 1;
    if (command == L"find") return 0;
    if (command == L"layout") return checkLayout(dialog) == 0 ? 0 : 3;
    if (command == L"tab") {
        SendMessageW(GetDlgItem(dialog, 1000), TCM_SETCURFOCUS, WPARAM(number(2)), 0);
        return 0;
    }
    if (command == L"box" || command == L"answer") {
        const HWND box = findMessageBox(dialog);
        if (!box) return 1;
        if (command == L"box") {
            printUtf8(windowText(GetDlgItem(box, 0xFFFF)));
            return 0;
        }
        return PostMessageW(box, WM_COMMAND, MAKEWPARAM(number(2), BN_CLICKED), 0) ? 0 : 1;
    }

    const int id = number(2);
    const HWND control = findControl(dialog, id);
    if (!control) return 1;
    if (command == L"text") {
        printUtf8(windowText(control));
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
    if (command == L"state") {
        std::printf("enabled %d visible %d checked %d selection %d\n", IsWindowEnabled(control) ? 1 : 0,
                    IsWindowVisible(control) ? 1 : 0, int(SendMessageW(control, BM_GETCHECK, 0, 0)),
                    int(SendMessageW(control, CB_GETCURSEL, 0, 0)));
        return 0;
    }
    return 2;
}
