// The end-to-end scenarios' hands and eyes on the Windows side; UTF-8 in and out.
// A window T is named by its exact title, or "CLASS|TITLE" to pick the class too; of several such
// windows a visible one is taken. Verbs that need T wait for it to be visible, 5 s times
// WT_TIME_FACTOR (from the environment), and exit 1 ("not found: T") when it is not.
// Windows:
//   list                      visible top-level windows
//   hold                      idle on the desktop until ended: without any program on it the
//                             desktop closes a second after the last one, and the next program
//                             waits for a new desktop process (seconds under emulation)
//   wait T MS                 until T exists and is visible (exit 1 on timeout)
//   first MS TITLE...         until a visible window has one of the titles; prints that title
//   visible T                 exit 0 when T is visible now, 1 otherwise (no wait)
//   gone T MS                 until no visible T exists
//   dump T                    T's text and every child (class, text, rect in T's client area)
//   texts T                   the texts of T's children that have one, one a line, as they are
//   state T                   iconic/zoomed/visible/foreground, client origin and size, window rect,
//                             scroll bars (from the style), owner class, class icon present
//   find T                    like state, without needing T to be visible
//   focus T                   the focused window of T's thread: class, text, rect in T's client
//   enabled T                 enabled=0/1
//   post T MSG WPARAM LPARAM  post any message (numbers in C notation)
//   close T                   post WM_CLOSE           syscommand T SC   post WM_SYSCOMMAND
//   resizeclient T W H        resize T so that its client area is W x H (bars included)
//   scroll T h|v CODE         post WM_HSCROLL/WM_VSCROLL with a scroll code to T
//   key T VK [shift]          post a key press (down/up) to T's focused window
//   wheel T DELTA...          post mouse wheel turns (120 a notch away from the user) to T's
//                             focused window, at the pointer's place, back to back
//   boxtext T                 the message text of a message box T, with CR and LF shown as \r \n
//   boxicon T                 which system icon the message box T shows, read from the screen:
//                             hand, exclamation, question, asterisk, none or unknown
//   press T TEXT | pressid T ID | command T ID | settext T ID TEXT | gettext T ID
//   masked T ID               exit 0 when T's edit control ID shows a password character
//   modules T                 the DLLs loaded in T's process, lower-case file names, sorted
// The player (its bar answers a probe message):
//   bar T                     the player bar in T: usable set (asked from the control), usable set as
//                             drawn (glyph pixels), focus mark, device open, button sunk, device mode
//                             (1 stopped, 2 playing, 5 paused), keyboard focus, T enabled, screen rect
//   buttonrect T              screen rectangle of the push button in T
// What a screen reader reads (asked from this process through the accessibility interface):
//   access T                  the list and the player bar in T: for each a line "list"/"bar" with
//                             its role, state (hex), screen location, focus and selection (child
//                             ids, 0 the control, -1 none) and child count, then a line "child ID"
//                             per child: name (UTF-8), role, state, location, the child a hit test
//                             at its centre finds, the next child (-1 none) and default action
//   access T list|bar         the same of one of them (fewer calls into the program)
//   access T press NAME       does the default action of the bar's child named NAME
// The open-file dialog and the program's message boxes (found by their make, not their title):
//   dialog MS                 waits for the open-file dialog; prints its rect, the screen size, the
//                             name box, folder and file type, whether the main window is enabled
//   files                     the names the dialog's list shows, one a line, sorted
//   filename TEXT             types TEXT into the dialog's name box
//   ok | cancel               confirms / cancels the dialog
//   box MS                    waits for a message box; prints its caption and text ("no box")
//   mcierror CODE             the multimedia system's text for an error code
// Files:
//   version FILE              FILE's version resource as GetFileVersionInfo reads it
//   icons FILE NAME SIZE...   for each SIZE, the width of the image that the system picks from
//                             icon group NAME in FILE, once decoded (SIZE:WIDTH, 0 if undecodable)
//   holdfile PATH READY STOP  opens PATH for reading and writing with no sharing, as a program
//                             holding a table exclusively would, creates READY, and keeps PATH
//                             open until STOP exists (120 s at most); writes nothing to PATH
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
#include <oleacc.h>
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "win/PlayerProbe.h"

static std::string u8(const wchar_t* w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
    return s;
}
static std::string text(HWND h) {
    wchar_t t[4096] = L"";
    GetWindowTextW(h, t, 4096);
    return u8(t);
}
static std::string cls(HWND h) {
    wchar_t c[128] = L"";
    GetClassNameW(h, c, 128);
    return u8(c);
}

// The text a control answers when asked (an edit control keeps its own); a hung window is not
// waited for.
static std::wstring sentText(HWND h) {
    wchar_t t[2048] = L"";
    SendMessageTimeoutW(h, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(t), SMTO_ABORTIFHUNG, 2000, nullptr);
    return t;
}

static HWND g_top = nullptr;
static RECT clientRect(HWND h) {  // h's window rect in g_top's client coordinates
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, g_top, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

static BOOL CALLBACK top(HWND h, LPARAM) {
    if (!IsWindowVisible(h)) return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    RECT r;
    GetWindowRect(h, &r);
    printf("%p pid=%lu class=[%s] title=[%s] rect=%ld,%ld,%ld,%ld\n", (void*)h, pid, cls(h).c_str(), text(h).c_str(),
           r.left, r.top, r.right, r.bottom);
    return TRUE;
}
static BOOL CALLBACK child(HWND h, LPARAM) {
    RECT r = clientRect(h);
    printf("child id=%d class=[%s] text=[%s] visible=%d enabled=%d client=%ld,%ld,%ld,%ld\n", GetDlgCtrlID(h),
           cls(h).c_str(), text(h).c_str(), IsWindowVisible(h) ? 1 : 0, IsWindowEnabled(h) ? 1 : 0, r.left, r.top,
           r.right - r.left, r.bottom - r.top);
    return TRUE;
}

struct Find {
    const wchar_t* text;
    int id;
    HWND found;
};
static BOOL CALLBACK findchild(HWND h, LPARAM lp) {
    Find* f = (Find*)lp;
    wchar_t t[256] = L"";
    GetWindowTextW(h, t, 256);
    bool match = f->text ? !wcscmp(t, f->text) : (GetDlgCtrlID(h) == f->id && IsWindowVisible(h));
    if (match) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}

// Of several top-level windows of that name a visible one: a program's hidden window of the same
// title (its main form before it is shown) must not hide the one on the screen.
static HWND lookup(const std::wstring& spec) {
    auto bar = spec.find(L'|');
    std::wstring c = bar == std::wstring::npos ? L"" : spec.substr(0, bar);
    std::wstring t = bar == std::wstring::npos ? spec : spec.substr(bar + 1);
    HWND first = nullptr;
    for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, c.empty() ? nullptr : c.c_str(), t.c_str())) != nullptr;) {
        if (IsWindowVisible(h)) return h;
        if (!first) first = h;
    }
    return first;
}
static HWND waitfor(const std::wstring& spec, int ms, bool visible) {
    DWORD t0 = GetTickCount();
    for (;;) {
        HWND h = lookup(spec);
        if (h && (!visible || IsWindowVisible(h))) return h;
        if ((int)(GetTickCount() - t0) > ms) return nullptr;
        Sleep(25);
    }
}
// The scenarios' time limits stretch on slow (emulated) wine by the same factor as theirs.
static int scaled(int ms) {
    wchar_t f[16] = L"";
    int k = GetEnvironmentVariableW(L"WT_TIME_FACTOR", f, 16) ? _wtoi(f) : 1;
    return ms * (k > 0 ? k : 1);
}
static HWND childby(HWND h, const wchar_t* t, int id) {
    Find f{t, id, nullptr};
    EnumChildWindows(h, findchild, (LPARAM)&f);
    return f.found;
}

struct ClassFind {
    const wchar_t* part;
    HWND found;
};
static BOOL CALLBACK findclass(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<ClassFind*>(lp);
    wchar_t c[128] = L"";
    GetClassNameW(h, c, 128);
    if (wcsstr(c, f->part)) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}
// The first child whose class name holds PART (the class library's names carry a prefix).
static HWND childOfClass(HWND parent, const wchar_t* part) {
    ClassFind f{part, nullptr};
    EnumChildWindows(parent, findclass, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

// A visible top-level dialog-class window: the open-file dialog (it has the name box) or a
// message box (it has none).
struct DialogFind {
    bool wantBox;
    HWND found;
};
static BOOL CALLBACK finddialog(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<DialogFind*>(lp);
    if (!IsWindowVisible(h) || cls(h) != "#32770") return TRUE;
    if ((GetDlgItem(h, 1148) == nullptr) == f->wantBox) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}
static HWND waitDialog(bool box, int ms) {
    DWORD t0 = GetTickCount();
    for (;;) {
        DialogFind f{box, nullptr};
        EnumWindows(finddialog, reinterpret_cast<LPARAM>(&f));
        if (f.found) return f.found;
        if (static_cast<int>(GetTickCount() - t0) > ms) return nullptr;
        Sleep(25);
    }
}

// The player bar's usable set as painted, read back from the screen: a button whose glyph area
// holds a pixel that is not a shade of grey shows its coloured glyph.
static unsigned drawnMask(HWND bar, int count) {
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
static std::vector<std::string> listViewTexts(HWND list) {
    std::vector<std::string> out;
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
            item.pszText = remoteText;
            item.cchTextMax = kChars;
            WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
            SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(remote));
            wchar_t t[kChars] = L"";
            ReadProcessMemory(process, remoteText, t, sizeof t, nullptr);
            t[kChars - 1] = 0;
            out.push_back(u8(t));
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    std::sort(out.begin(), out.end());
    return out;
}

// The accessibility libraries, loaded only by the "access" verb.
struct Oleacc {
    decltype(&AccessibleObjectFromWindow) fromWindow = nullptr;
    decltype(&CoInitializeEx) initialize = nullptr;
    decltype(&SysFreeString) freeString = nullptr;
    bool Load() {
        HMODULE acc = LoadLibraryW(L"oleacc.dll"), com = LoadLibraryW(L"ole32.dll"),
                aut = LoadLibraryW(L"oleaut32.dll");
        if (!acc || !com || !aut) return false;
        fromWindow = reinterpret_cast<decltype(fromWindow)>(
            reinterpret_cast<void*>(GetProcAddress(acc, "AccessibleObjectFromWindow")));
        initialize =
            reinterpret_cast<decltype(initialize)>(reinterpret_cast<void*>(GetProcAddress(com, "CoInitializeEx")));
        freeString =
            reinterpret_cast<decltype(freeString)>(reinterpret_cast<void*>(GetProcAddress(aut, "SysFreeString")));
        return fromWindow && initialize && freeString;
    }
    std::string Text(BSTR b) const {
        std::string s = b ? u8(b) : "";
        if (b) freeString(b);
        return s;
    }
};
static VARIANT childVar(LONG id) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}
static long childOf(const VARIANT& v) { return v.vt == VT_I4 ? v.lVal : -1; }
static long numberOf(IAccessible* a, LONG id, bool role) {
    VARIANT v{};
    HRESULT hr = role ? a->get_accRole(childVar(id), &v) : a->get_accState(childVar(id), &v);
    return SUCCEEDED(hr) && v.vt == VT_I4 ? v.lVal : -1;
}
static std::string locationOf(IAccessible* a, LONG id, LONG* box = nullptr) {
    LONG x = 0, y = 0, w = 0, h = 0;
    if (FAILED(a->accLocation(&x, &y, &w, &h, childVar(id)))) return "none";
    if (box) box[0] = x, box[1] = y, box[2] = w, box[3] = h;
    char t[64];
    snprintf(t, sizeof t, "%ld,%ld,%ld,%ld", x, y, w, h);
    return t;
}
static void printAccessible(const char* what, IAccessible* a, const Oleacc& o) {
    LONG count = 0;
    a->get_accChildCount(&count);
    VARIANT focus{}, selection{};
    a->get_accFocus(&focus);
    a->get_accSelection(&selection);
    printf("%s role=%ld state=0x%lx location=%s focus=%ld selection=%ld children=%ld\n", what, numberOf(a, 0, true),
           numberOf(a, 0, false), locationOf(a, CHILDID_SELF).c_str(), childOf(focus), childOf(selection), count);
    for (LONG id = 1; id <= count; ++id) {
        BSTR name = nullptr, action = nullptr;
        a->get_accName(childVar(id), &name);
        a->get_accDefaultAction(childVar(id), &action);
        LONG box[4] = {};
        const std::string where = locationOf(a, id, box);
        VARIANT hit{}, next{};
        a->accHitTest(box[0] + box[2] / 2, box[1] + box[3] / 2, &hit);
        a->accNavigate(NAVDIR_NEXT, childVar(id), &next);
        const std::string n = o.Text(name);
        printf("child %ld name=[%s] role=%ld state=0x%lx location=%s hit=%ld next=%ld action=[%s]\n", id, n.c_str(),
               numberOf(a, id, true), numberOf(a, id, false), where.c_str(), childOf(hit), childOf(next),
               o.Text(action).c_str());
    }
}
static int accessVerb(HWND top, int argc, wchar_t** argv) {
    Oleacc o;
    if (!o.Load()) {
        printf("no accessibility libraries\n");
        return 2;
    }
    o.initialize(nullptr, COINIT_APARTMENTTHREADED);
    const struct {
        const char* what;
        const wchar_t* cls;
    } controls[] = {{"list", L"DBLookupListBox"}, {"bar", L"MediaPlayer"}};
    int rc = 0;
    for (const auto& c : controls) {
        const bool press = argc > 4 && !wcscmp(argv[3], L"press");
        const std::string only = press ? "bar" : argc > 3 ? u8(argv[3])
                                                          : "";
        if (!only.empty() && only != c.what) continue;
        HWND h = childOfClass(top, c.cls);
        IAccessible* a = nullptr;
        HRESULT hr = h ? o.fromWindow(h, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                      reinterpret_cast<void**>(&a))
                       : E_FAIL;
        if (FAILED(hr) || !a) {
            printf("%s none hr=0x%08lx\n", c.what, static_cast<unsigned long>(hr));
            rc = 3;
            continue;
        }
        if (!press) {
            printAccessible(c.what, a, o);
        } else {
            LONG count = 0;
            a->get_accChildCount(&count);
            rc = 4;
            for (LONG id = 1; id <= count && rc == 4; ++id) {
                BSTR name = nullptr;
                a->get_accName(childVar(id), &name);
                if (o.Text(name) == u8(argv[4])) rc = SUCCEEDED(a->accDoDefaultAction(childVar(id))) ? 0 : 5;
            }
            if (rc) printf("cannot press %s (%d)\n", u8(argv[4]).c_str(), rc);
        }
        a->Release();
    }
    return rc;
}

static void printState(HWND h) {
    POINT p{0, 0};
    ClientToScreen(h, &p);
    RECT c, w;
    GetClientRect(h, &c);
    GetWindowRect(h, &w);
    LONG style = GetWindowLongW(h, GWL_STYLE);
    HWND owner = GetWindow(h, GW_OWNER);
    printf(
        "iconic=%d zoomed=%d visible=%d foreground=%d client_origin=%ld,%ld client_size=%ldx%ld "
        "window=%ld,%ld,%ld,%ld hscroll=%d vscroll=%d owner=[%s] icon=%d\n",
        IsIconic(h) ? 1 : 0, IsZoomed(h) ? 1 : 0, IsWindowVisible(h) ? 1 : 0, GetForegroundWindow() == h ? 1 : 0,
        p.x, p.y, c.right, c.bottom, w.left, w.top, w.right - w.left, w.bottom - w.top,
        (style & WS_HSCROLL) ? 1 : 0, (style & WS_VSCROLL) ? 1 : 0, owner ? cls(owner).c_str() : "",
        (GetClassLongPtrW(h, GCLP_HICON) || SendMessageW(h, WM_GETICON, ICON_BIG, 0)) ? 1 : 0);
}

static HWND focusOf(HWND h) {
    GUITHREADINFO gi{};
    gi.cbSize = sizeof gi;
    DWORD tid = GetWindowThreadProcessId(h, nullptr);
    if (!GetGUIThreadInfo(tid, &gi)) return nullptr;
    return gi.hwndFocus;
}

static int versionInfo(const wchar_t* file) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    std::vector<char> data(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    if (!size || !GetFileVersionInfoW(file, 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &len) || len < sizeof *fixed) {
        printf("no version resource (error %lu)\n", GetLastError());
        return 1;
    }
    printf("file=%u.%u.%u.%u product=%u.%u.%u.%u type=%lu os=0x%lx", HIWORD(fixed->dwFileVersionMS),
           LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS),
           HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
           LOWORD(fixed->dwProductVersionLS), fixed->dwFileType, fixed->dwFileOS);
    // the strings of the first language listed
    WORD* lang = nullptr;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&lang), &len) ||
        len < 2 * sizeof(WORD)) {
        printf(" no-translation\n");
        return 1;
    }
    for (const wchar_t* name : {L"FileDescription", L"FileVersion", L"ProductName", L"ProductVersion",
                                L"OriginalFilename", L"InternalName", L"LegalCopyright"}) {
        wchar_t path[128];
        swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", lang[0], lang[1], name);
        wchar_t* value = nullptr;
        bool found = VerQueryValueW(data.data(), path, reinterpret_cast<void**>(&value), &len) && value;
        printf(" %s=[%s]", u8(name).c_str(), found ? u8(value).c_str() : "");
    }
    printf("\n");
    return 0;
}

static int iconSizes(const wchar_t* file, const wchar_t* name, wchar_t** sizes, int count) {
    HMODULE m = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC group = m ? FindResourceW(m, name, MAKEINTRESOURCEW(14)) : nullptr;  // RT_GROUP_ICON
    auto* dir = group ? static_cast<BYTE*>(LockResource(LoadResource(m, group))) : nullptr;
    if (!dir) {
        printf("no icon group %s\n", u8(name).c_str());
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        int want = _wtoi(sizes[i]), got = 0;
        int id = LookupIconIdFromDirectoryEx(dir, TRUE, want, want, LR_DEFAULTCOLOR);
        HRSRC image = id ? FindResourceW(m, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3)) : nullptr;  // RT_ICON
        auto* bits = image ? static_cast<BYTE*>(LockResource(LoadResource(m, image))) : nullptr;
        // width 0: decoded at the size it was stored at
        HICON icon =
            bits ? CreateIconFromResourceEx(bits, SizeofResource(m, image), TRUE, 0x00030000, 0, 0, 0) : nullptr;
        ICONINFO info{};
        if (icon && GetIconInfo(icon, &info)) {
            BITMAP bm{};
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
            got = bm.bmWidth;
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
        }
        if (icon) DestroyIcon(icon);
        printf("%s%d:%d", i ? " " : "", want, got);
    }
    printf("\n");
    FreeLibrary(m);
    return 0;
}

// Whether the icon's opaque pixels, drawn at (x, y) on the screen, are those on the screen now.
// The opaque ones are those that come out the same on a black and on a white ground.
static bool iconShownAt(HICON icon, int x, int y) {
    const int n = 32;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP onBlack = CreateCompatibleBitmap(screen, n, n), onWhite = CreateCompatibleBitmap(screen, n, n);
    RECT all{0, 0, n, n};
    HGDIOBJ old = SelectObject(mem, onWhite);
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIconEx(mem, 0, 0, icon, n, n, 0, nullptr, DI_NORMAL);
    COLORREF white[32][32], black[32][32];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) white[j][i] = GetPixel(mem, i, j);
    SelectObject(mem, onBlack);
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawIconEx(mem, 0, 0, icon, n, n, 0, nullptr, DI_NORMAL);
    int opaque = 0, same = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            black[j][i] = GetPixel(mem, i, j);
            if (black[j][i] != white[j][i]) continue;
            ++opaque;
            if (GetPixel(screen, x + i, y + j) == black[j][i]) ++same;
        }
    SelectObject(mem, old);
    DeleteObject(onBlack);
    DeleteObject(onWhite);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return opaque > 0 && same == opaque;
}

static BOOL CALLBACK iconchild(HWND h, LPARAM lp) {
    if (cls(h) == "Static" && (GetWindowLongW(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        *reinterpret_cast<HWND*>(lp) = h;
        return FALSE;
    }
    return TRUE;
}

static int printModules(HWND h) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return 2;
    HMODULE modules[512];
    DWORD bytes = 0;
    if (!EnumProcessModules(process, modules, sizeof modules, &bytes)) {
        CloseHandle(process);
        return 2;
    }
    std::vector<std::string> names;
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 512; ++i) {
        wchar_t name[MAX_PATH] = L"";
        if (!GetModuleBaseNameW(process, modules[i], name, MAX_PATH)) continue;
        CharLowerW(name);
        names.push_back(u8(name));
    }
    CloseHandle(process);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) printf("%s\n", n.c_str());
    return 0;
}

int main() {
    int argc;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 2) return 64;
    std::wstring cmd = argv[1];
    if (cmd == L"list") {
        EnumWindows(top, 0);
        return 0;
    }
    if (cmd == L"hold") {
        GetDesktopWindow();
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        }
        return 0;
    }
    if (cmd == L"dialog") {
        const int ms = argc > 2 ? _wtoi(argv[2]) : scaled(5000);
        const DWORD t0 = GetTickCount();
        HWND d = waitDialog(false, ms);
        if (!d) {
            printf("no dialog\n");
            return 1;
        }
        // On a slow machine it shows while its thread still fills it in (and answers no text):
        // wait until the file type box answers.
        while (sentText(GetDlgItem(d, 1136)).empty() && static_cast<int>(GetTickCount() - t0) <= ms) Sleep(25);
        RECT r;
        GetWindowRect(d, &r);
        HWND owner = GetWindow(d, GW_OWNER);
        printf("rect=%ld,%ld,%ld,%ld screen=%d,%d\n", r.left, r.top, r.right, r.bottom, GetSystemMetrics(SM_CXSCREEN),
               GetSystemMetrics(SM_CYSCREEN));
        printf("owner_enabled=%d owner=[%s]\n", owner && IsWindowEnabled(owner) ? 1 : 0,
               owner ? u8(sentText(owner).c_str()).c_str() : "");
        HWND form = lookup(L"Form1");
        printf("form_enabled=%d\n", form && IsWindowEnabled(form) ? 1 : 0);
        printf("name=[%s]\n", u8(sentText(GetDlgItem(d, 1148)).c_str()).c_str());
        // the folder it shows ("Look in"), the file type chosen, the read-only check box
        printf("folder=[%s]\n", u8(sentText(GetDlgItem(d, 1137)).c_str()).c_str());
        printf("type=[%s]\n", u8(sentText(GetDlgItem(d, 1136)).c_str()).c_str());
        HWND readOnly = GetDlgItem(d, 1040);
        printf("readonly_visible=%d\n", readOnly && IsWindowVisible(readOnly) ? 1 : 0);
        return 0;
    }
    if (cmd == L"files" || cmd == L"filename" || cmd == L"ok" || cmd == L"cancel") {
        HWND d = waitDialog(false, scaled(5000));
        if (!d) {
            printf("no dialog\n");
            return 1;
        }
        if (cmd == L"files") {
            HWND list = childOfClass(d, L"SysListView32");
            if (!list) {
                printf("no list\n");
                return 2;
            }
            for (const std::string& name : listViewTexts(list)) printf("%s\n", name.c_str());
        } else if (cmd == L"filename") {
            if (argc < 3) return 64;
            SendMessageW(GetDlgItem(d, 1148), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[2]));
        } else {
            PostMessageW(d, WM_COMMAND, MAKEWPARAM(cmd == L"ok" ? IDOK : IDCANCEL, BN_CLICKED), 0);
        }
        return 0;
    }
    if (cmd == L"box") {
        HWND b = waitDialog(true, argc > 2 ? _wtoi(argv[2]) : scaled(5000));
        if (!b) {
            printf("no box\n");
            return 1;
        }
        // the icon is a Static too: take the one with text
        HWND t = nullptr;
        for (HWND c = GetWindow(b, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (cls(c) == "Static" && (!t || !sentText(c).empty())) t = c;
        printf("caption=[%s]\ntext=[%s]\n", u8(sentText(b).c_str()).c_str(), t ? u8(sentText(t).c_str()).c_str() : "");
        return 0;
    }
    if (argc < 3) return 64;
    if (cmd == L"version") return versionInfo(argv[2]);
    if (cmd == L"icons" && argc > 4) return iconSizes(argv[2], argv[3], argv + 4, argc - 4);
    if (cmd == L"mcierror") {
        char t[256] = "";
        if (!mciGetErrorStringA(static_cast<DWORD>(_wtoi(argv[2])), t, sizeof t)) return 1;
        // the program's texts are ANSI: shown the same way
        wchar_t wide[256] = L"";
        MultiByteToWideChar(CP_ACP, 0, t, -1, wide, 256);
        printf("%s\n", u8(wide).c_str());
        return 0;
    }
    if (cmd == L"holdfile" && argc > 4) {
        HANDLE f = CreateFileW(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (f == INVALID_HANDLE_VALUE) {
            printf("cannot open %s (%lu)\n", u8(argv[2]).c_str(), GetLastError());
            return 1;
        }
        HANDLE ready = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
        for (int i = 0; i < 2400 && GetFileAttributesW(argv[4]) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
        CloseHandle(f);
        return 0;
    }
    if (cmd == L"first" && argc > 3) {
        const int ms = _wtoi(argv[2]);
        const DWORD t0 = GetTickCount();
        for (;;) {
            for (int i = 3; i < argc; ++i) {
                HWND h = lookup(argv[i]);
                if (h && IsWindowVisible(h)) {
                    printf("%s\n", u8(argv[i]).c_str());
                    return 0;
                }
            }
            if (static_cast<int>(GetTickCount() - t0) > ms) return 1;
            Sleep(25);
        }
    }
    if (cmd == L"visible") {
        HWND h = lookup(argv[2]);
        return h && IsWindowVisible(h) ? 0 : 1;
    }
    int ms = argc > 3 ? _wtoi(argv[3]) : scaled(5000);
    if (cmd == L"gone") {
        DWORD t0 = GetTickCount();
        for (;;) {
            HWND h = lookup(argv[2]);
            if (!h || !IsWindowVisible(h)) return 0;
            if ((int)(GetTickCount() - t0) > ms) return 1;
            Sleep(25);
        }
    }
    bool needVisible = cmd != L"find";
    HWND h = waitfor(argv[2], cmd == L"wait" ? ms : scaled(5000), needVisible);
    if (!h) {
        printf("not found: %s\n", u8(argv[2]).c_str());
        return 1;
    }
    g_top = h;
    if (cmd == L"wait") {
        printf("found %p\n", (void*)h);
        return 0;
    }
    if (cmd == L"dump") {
        printf("window [%s]\n", text(h).c_str());
        EnumChildWindows(h, child, 0);
        return 0;
    }
    if (cmd == L"modules") return printModules(h);
    if (cmd == L"texts") {
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            std::string t = text(c);
            if (!t.empty()) printf("%s\n", t.c_str());
        }
        return 0;
    }
    if (cmd == L"bar" || cmd == L"buttonrect") {
        HWND c = childOfClass(h, cmd == L"bar" ? L"MediaPlayer" : L"Button");
        if (!c) {
            printf("no child\n");
            return 2;
        }
        RECT r;
        GetWindowRect(c, &r);
        if (cmd == L"buttonrect") {
            printf("rect=%ld,%ld,%ld,%ld\n", r.left, r.top, r.right, r.bottom);
            return 0;
        }
        LRESULT answer[kPlayerProbeCount];  // indexed by TPlayerProbe
        for (int i = 0; i < kPlayerProbeCount; ++i) answer[i] = SendMessageW(c, kPlayerProbeMessage, i, 0);
        HWND f = focusOf(c);
        printf(
            "usable=0x%03lx drawn=0x%03x focus=%ld open=%ld sunk=%ld mode=%ld hasfocus=%d window_enabled=%d "
            "rect=%ld,%ld,%ld,%ld\n",
            static_cast<long>(answer[0]), drawnMask(c, 9), static_cast<long>(answer[1]),
            static_cast<long>(answer[2]), static_cast<long>(answer[3]), static_cast<long>(answer[4]),
            f == c ? 1 : 0, IsWindowEnabled(h) ? 1 : 0, r.left, r.top, r.right, r.bottom);
        return 0;
    }
    if (cmd == L"access") return accessVerb(h, argc, argv);
    if (cmd == L"state" || cmd == L"find") {
        printState(h);
        return 0;
    }
    if (cmd == L"boxtext") {
        HWND s = GetDlgItem(h, 0xFFFF);  // the text of a system message box
        if (!s) return 2;
        wchar_t buf[2048] = L"";
        GetWindowTextW(s, buf, 2048);
        std::string out;
        for (char ch : u8(buf)) {
            if (ch == '\r') out += "\\r";
            else if (ch == '\n') out += "\\n";
            else out += ch;
        }
        printf("%s\n", out.c_str());
        return 0;
    }
    if (cmd == L"boxicon") {
        HWND icon = nullptr;
        EnumChildWindows(h, iconchild, reinterpret_cast<LPARAM>(&icon));
        if (!icon || !IsWindowVisible(icon)) {
            printf("none\n");
            return 0;
        }
        RECT r;
        GetWindowRect(icon, &r);
        const struct {
            int id;
            const char* name;
        } kinds[] = {
            {32513, "hand"}, {32515, "exclamation"}, {32514, "question"}, {32516, "asterisk"}};  // IDI_*
        for (const auto& k : kinds)
            if (iconShownAt(LoadIconW(nullptr, MAKEINTRESOURCEW(k.id)), r.left, r.top)) {
                printf("%s\n", k.name);
                return 0;
            }
        printf("unknown\n");
        return 0;
    }
    if (cmd == L"focus") {
        HWND f = focusOf(h);
        if (!f) {
            printf("focus none\n");
            return 0;
        }
        RECT r = clientRect(f);
        printf("focus class=[%s] text=[%s] client=%ld,%ld,%ld,%ld\n", cls(f).c_str(), text(f).c_str(), r.left, r.top,
               r.right - r.left, r.bottom - r.top);
        return 0;
    }
    if (cmd == L"enabled") {
        printf("enabled=%d\n", IsWindowEnabled(h) ? 1 : 0);
        return 0;
    }
    if (cmd == L"close") {
        PostMessageW(h, WM_CLOSE, 0, 0);
        return 0;
    }
    if (argc < 4) return 64;
    if (cmd == L"post" && argc > 5) {
        PostMessageW(h, (UINT)wcstoul(argv[3], nullptr, 0), (WPARAM)wcstoul(argv[4], nullptr, 0),
                     (LPARAM)wcstoul(argv[5], nullptr, 0));
        return 0;
    }
    if (cmd == L"syscommand") {
        PostMessageW(h, WM_SYSCOMMAND, (WPARAM)wcstoul(argv[3], nullptr, 0), 0);
        return 0;
    }
    if (cmd == L"scroll") {
        PostMessageW(h, argv[3][0] == L'h' ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(_wtoi(argv[4]), 0), 0);
        return 0;
    }
    if (cmd == L"key") {
        HWND f = focusOf(h);
        if (!f) return 2;
        UINT vk = (UINT)wcstoul(argv[3], nullptr, 0);
        bool shift = argc > 4 && !wcscmp(argv[4], L"shift");
        // posted keys reach the program's message loop like typed ones; the shift state is set
        // for the target thread by attaching to its input
        DWORD tid = GetWindowThreadProcessId(h, nullptr);
        AttachThreadInput(GetCurrentThreadId(), tid, TRUE);
        BYTE keys[256];
        GetKeyboardState(keys);
        if (shift) keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
        PostMessageW(f, WM_KEYDOWN, vk, 1);
        PostMessageW(f, WM_KEYUP, vk, 0xC0000001);
        Sleep(150);
        if (shift) {
            keys[VK_SHIFT] = 0;
            SetKeyboardState(keys);
        }
        AttachThreadInput(GetCurrentThreadId(), tid, FALSE);
        return 0;
    }
    if (cmd == L"wheel") {
        HWND f = focusOf(h);
        if (!f) return 2;
        POINT at{};
        GetCursorPos(&at);
        for (int i = 3; i < argc; ++i)
            PostMessageW(f, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(_wtoi(argv[i]))), MAKELPARAM(at.x, at.y));
        return 0;
    }
    if (cmd == L"command") {
        PostMessageW(h, WM_COMMAND, MAKEWPARAM(_wtoi(argv[3]), BN_CLICKED), 0);
        return 0;
    }
    if (cmd == L"resizeclient" && argc > 4) {
        RECT w, c;
        GetWindowRect(h, &w);
        GetClientRect(h, &c);
        LONG style = GetWindowLongW(h, GWL_STYLE);
        int barW = (style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
        int barH = (style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
        int frameW = (w.right - w.left) - c.right - barW, frameH = (w.bottom - w.top) - c.bottom - barH;
        SetWindowPos(h, nullptr, 0, 0, _wtoi(argv[3]) + frameW, _wtoi(argv[4]) + frameH,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    if (cmd == L"masked") {
        HWND e = GetDlgItem(h, _wtoi(argv[3]));
        return e && SendMessageW(e, EM_GETPASSWORDCHAR, 0, 0) != 0 ? 0 : 1;
    }
    HWND c = cmd == L"press" ? childby(h, argv[3], 0) : childby(h, nullptr, _wtoi(argv[3]));
    if (!c) {
        printf("no child\n");
        return 2;
    }
    if (cmd == L"press" || cmd == L"pressid") {
        PostMessageW(c, BM_CLICK, 0, 0);
        return 0;
    }
    if (cmd == L"gettext") {
        wchar_t buf[1024] = L"";
        SendMessageW(c, WM_GETTEXT, 1024, (LPARAM)buf);
        printf("%s\n", u8(buf).c_str());
        return 0;
    }
    if (cmd == L"settext" && argc > 4) {
        SendMessageW(c, WM_SETTEXT, 0, (LPARAM)argv[4]);
        return 0;
    }
    return 64;
}
