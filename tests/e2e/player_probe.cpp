// Windows-side probe for the player scenarios (UTF-8 out). Verbs:
//   bar TITLE          state of the player bar in window TITLE: usable set (asked from the
//                      control), usable set as drawn (glyph pixels), focus, device and its
//                      mode (1 stopped, 2 playing, 5 paused), screen rect
//   buttonrect TITLE   screen rectangle of the push button in window TITLE
//   dialog MS          waits for the open-file dialog; prints its rect, the screen size, the
//                      name box text and whether the main window is enabled
//   files              the names the open-file dialog's list shows, one a line, sorted
//   settext TEXT       types TEXT into the dialog's name box
//   ok | cancel        confirms / cancels the dialog
//   box MS             waits for a message box of the program; prints its caption and text
//   mcierror CODE      the multimedia system's text for an error code
//   close TITLE        posts WM_CLOSE
//   gone TITLE MS      waits until no visible window has that title
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {
constexpr UINT kPlayerProbeMessage = WM_USER + 0x501;

std::string U8(const wchar_t* w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
    return s;
}
std::wstring Text(HWND h) {
    wchar_t t[2048] = L"";
    SendMessageTimeoutW(h, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(t), SMTO_ABORTIFHUNG, 2000,
                        nullptr);
    return t;
}
std::wstring Class(HWND h) {
    wchar_t c[128] = L"";
    GetClassNameW(h, c, 128);
    return c;
}

HWND WaitTitle(const wchar_t* title, int ms) {
    DWORD t0 = GetTickCount();
    for (;;) {
        HWND h = FindWindowW(nullptr, title);
        if (h && IsWindowVisible(h)) return h;
        if (static_cast<int>(GetTickCount() - t0) > ms) return nullptr;
        Sleep(25);
    }
}

struct ChildFind {
    const wchar_t* cls;
    HWND found;
};
BOOL CALLBACK FindChildClass(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<ChildFind*>(lp);
    if (Class(h).find(f->cls) != std::wstring::npos) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}
HWND ChildOfClass(HWND parent, const wchar_t* cls) {
    ChildFind f{cls, nullptr};
    EnumChildWindows(parent, FindChildClass, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

// A visible top-level dialog-class window (the file dialog or a message box).
struct DialogFind {
    bool wantBox;  // message box: has a Static child and no name box
    HWND found;
};
BOOL CALLBACK FindDialog(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<DialogFind*>(lp);
    if (!IsWindowVisible(h) || Class(h) != L"#32770") return TRUE;
    bool hasNameBox = GetDlgItem(h, 1148) != nullptr;
    if (hasNameBox != f->wantBox) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}
HWND WaitDialog(bool box, int ms) {
    DWORD t0 = GetTickCount();
    for (;;) {
        DialogFind f{box, nullptr};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&f));
        if (f.found) return f.found;
        if (static_cast<int>(GetTickCount() - t0) > ms) return nullptr;
        Sleep(25);
    }
}

// Usable set as painted, read back from the screen: a button whose glyph area holds a pixel
// that is not a shade of grey shows its coloured glyph.
unsigned DrawnMask(HWND bar, int count) {
    RECT c;
    GetClientRect(bar, &c);
    POINT o{0, 0};
    ClientToScreen(bar, &o);
    HDC dc = GetDC(nullptr);
    unsigned mask = 0;
    int step = (c.right - 1) / count;
    for (int i = 0; i < count; ++i) {
        for (int y = 3; y < c.bottom - 3 && !(mask & (1u << i)); ++y)
            for (int x = i * step + 3; x < i * step + step - 2; ++x) {
                COLORREF p = GetPixel(dc, o.x + x, o.y + y);
                if (p == CLR_INVALID) continue;
                int r = GetRValue(p), g = GetGValue(p), b = GetBValue(p);
                if (r != g || g != b) {
                    mask |= 1u << i;
                    break;
                }
            }
    }
    ReleaseDC(nullptr, dc);
    return mask;
}
// The item texts of a list view in another process: the text buffer and the item structure the
// list fills must live in that process.
std::vector<std::wstring> ListViewTexts(HWND list) {
    std::vector<std::wstring> out;
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return out;
    constexpr int kChars = 512;
    auto* remote = static_cast<char*>(
        VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
    if (remote) {
        auto* remoteText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
        const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            LVITEMW item{};
            item.iSubItem = 0;
            item.pszText = remoteText;
            item.cchTextMax = kChars;
            WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
            SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(remote));
            wchar_t text[kChars] = L"";
            ReadProcessMemory(process, remoteText, text, sizeof text, nullptr);
            text[kChars - 1] = 0;
            out.push_back(text);
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

int main() {
    int argc;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 2) return 64;
    std::wstring verb = argv[1];
    if (verb == L"bar" || verb == L"buttonrect") {
        if (argc < 3) return 64;
        HWND form = WaitTitle(argv[2], 5000);
        if (!form) { printf("no window\n"); return 1; }
        HWND child = ChildOfClass(form, verb == L"bar" ? L"MediaPlayer" : L"Button");
        if (!child) { printf("no child\n"); return 2; }
        RECT r;
        GetWindowRect(child, &r);
        if (verb == L"buttonrect") {
            printf("rect=%ld,%ld,%ld,%ld\n", r.left, r.top, r.right, r.bottom);
            return 0;
        }
        LRESULT usable = SendMessageW(child, kPlayerProbeMessage, 0, 0);
        LRESULT focus = SendMessageW(child, kPlayerProbeMessage, 1, 0);
        LRESULT open = SendMessageW(child, kPlayerProbeMessage, 2, 0);
        LRESULT sunk = SendMessageW(child, kPlayerProbeMessage, 3, 0);
        LRESULT mode = SendMessageW(child, kPlayerProbeMessage, 4, 0);
        // the keyboard focus of the program's thread, not of this one
        GUITHREADINFO gti{};
        gti.cbSize = sizeof gti;
        GetGUIThreadInfo(GetWindowThreadProcessId(child, nullptr), &gti);
        printf("usable=0x%03lx drawn=0x%03x focus=%ld open=%ld sunk=%ld mode=%ld hasfocus=%d "
               "window_enabled=%d rect=%ld,%ld,%ld,%ld\n",
               static_cast<long>(usable), DrawnMask(child, 9), static_cast<long>(focus),
               static_cast<long>(open), static_cast<long>(sunk), static_cast<long>(mode),
               gti.hwndFocus == child ? 1 : 0,
               IsWindowEnabled(form) ? 1 : 0, r.left, r.top, r.right, r.bottom);
        return 0;
    }
    if (verb == L"dialog") {
        const int ms = argc > 2 ? _wtoi(argv[2]) : 5000;
        const DWORD t0 = GetTickCount();
        HWND d = WaitDialog(false, ms);
        if (!d) { printf("no dialog\n"); return 1; }
        // On a slow machine it shows while its thread still fills it in (and answers no text):
        // wait until the file type box answers.
        while (Text(GetDlgItem(d, 1136)).empty() && static_cast<int>(GetTickCount() - t0) <= ms)
            Sleep(25);
        RECT r;
        GetWindowRect(d, &r);
        HWND owner = GetWindow(d, GW_OWNER);
        printf("rect=%ld,%ld,%ld,%ld screen=%d,%d\n", r.left, r.top, r.right, r.bottom,
               GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        printf("owner_enabled=%d owner=[%s]\n", owner && IsWindowEnabled(owner) ? 1 : 0,
               owner ? U8(Text(owner).c_str()).c_str() : "");
        HWND form = FindWindowW(nullptr, L"Form1");
        printf("form_enabled=%d\n", form && IsWindowEnabled(form) ? 1 : 0);
        printf("name=[%s]\n", U8(Text(GetDlgItem(d, 1148)).c_str()).c_str());
        // the folder it shows ("Look in"), the file type chosen, the read-only check box
        printf("folder=[%s]\n", U8(Text(GetDlgItem(d, 1137)).c_str()).c_str());
        printf("type=[%s]\n", U8(Text(GetDlgItem(d, 1136)).c_str()).c_str());
        HWND readOnly = GetDlgItem(d, 1040);
        printf("readonly_visible=%d\n", readOnly && IsWindowVisible(readOnly) ? 1 : 0);
        return 0;
    }
    if (verb == L"files") {
        HWND d = WaitDialog(false, 5000);
        if (!d) { printf("no dialog\n"); return 1; }
        HWND list = ChildOfClass(d, L"SysListView32");
        if (!list) { printf("no list\n"); return 2; }
        for (const std::wstring& name : ListViewTexts(list)) printf("%s\n", U8(name.c_str()).c_str());
        return 0;
    }
    if (verb == L"dump") {  // children of the open-file dialog, for diagnosis
        HWND d = WaitDialog(false, 5000);
        if (!d) { printf("no dialog\n"); return 1; }
        for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            printf("id=%d class=[%s] text=[%s]\n", GetDlgCtrlID(c), U8(Class(c).c_str()).c_str(),
                   U8(Text(c).c_str()).c_str());
        return 0;
    }
    if (verb == L"settext" || verb == L"ok" || verb == L"cancel") {
        HWND d = WaitDialog(false, 5000);
        if (!d) { printf("no dialog\n"); return 1; }
        if (verb == L"settext") {
            if (argc < 3) return 64;
            SendMessageW(GetDlgItem(d, 1148), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[2]));
        } else {
            PostMessageW(d, WM_COMMAND, MAKEWPARAM(verb == L"ok" ? IDOK : IDCANCEL, BN_CLICKED), 0);
        }
        return 0;
    }
    if (verb == L"box") {
        HWND b = WaitDialog(true, argc > 2 ? _wtoi(argv[2]) : 5000);
        if (!b) { printf("no box\n"); return 1; }
        HWND text = ChildOfClass(b, L"Static");
        // the icon is a Static too: take the one with text
        for (HWND c = GetWindow(b, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (Class(c) == L"Static" && !Text(c).empty()) text = c;
        printf("caption=[%s]\ntext=[%s]\n", U8(Text(b).c_str()).c_str(),
               text ? U8(Text(text).c_str()).c_str() : "");
        return 0;
    }
    if (verb == L"mcierror") {
        if (argc < 3) return 64;
        char text[256] = "";
        if (!mciGetErrorStringA(static_cast<DWORD>(_wtoi(argv[2])), text, sizeof text)) return 1;
        // the program's texts are ANSI: show them the same way
        wchar_t wide[256] = L"";
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 256);
        printf("%s\n", U8(wide).c_str());
        return 0;
    }
    if (verb == L"close") {
        if (argc < 3) return 64;
        HWND h = WaitTitle(argv[2], 5000);
        if (!h) return 1;
        PostMessageW(h, WM_CLOSE, 0, 0);
        return 0;
    }
    if (verb == L"gone") {
        if (argc < 4) return 64;
        DWORD t0 = GetTickCount();
        while (static_cast<int>(GetTickCount() - t0) < _wtoi(argv[3])) {
            HWND h = FindWindowW(nullptr, argv[2]);
            if (!h || !IsWindowVisible(h)) return 0;
            Sleep(25);
        }
        return 1;
    }
    return 64;
}
