// The window of a windowed control: class registration, creation, the one window procedure
// (every exception ends there) and the reflection of notifications back to the child that sent them.
#include "win/WinControl.h"

#include <map>

#include "core/Exceptions.h"
#include "win/Application.h"
#include "win/Form.h"

namespace {
// Per registered class: the procedure our static procedure falls back to.
std::map<std::string, WNDPROC>& ClassProcs() {
    static std::map<std::string, WNDPROC> procs;
    return procs;
}
// The control whose window is being created: messages before WM_NCCREATE (WM_GETMINMAXINFO)
// find their object through it.
thread_local TWinControl* t_creating = nullptr;
}  // namespace
// Only a window of a class we registered carries one of our objects in its user data; any
// other window (a system control, a dialog's child, another module's) may keep anything there.
TWinControl* TWinControl::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    DWORD pid = 0;
    if (!GetWindowThreadProcessId(hwnd, &pid) || pid != GetCurrentProcessId()) return nullptr;
    if (GetClassLongPtrA(hwnd, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(&StaticWndProc)) return nullptr;
    return reinterpret_cast<TWinControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

void TWinControl::CreateParams(TCreateParams& p) {
    p.caption = Caption();
    p.style = WS_CHILD | WS_CLIPSIBLINGS;
    if (Visible()) p.style |= WS_VISIBLE;
    if (m_tabStop) p.style |= WS_TABSTOP;
    if (!Enabled()) p.style |= WS_DISABLED;
    p.x = m_left;
    p.y = m_top;
    p.width = m_width;
    p.height = m_height;
    p.parent = Parent() ? Parent()->Handle() : nullptr;
    p.className = ClassName();
}

void TWinControl::CreateWnd() {
    TCreateParams p;
    CreateParams(p);
    HINSTANCE inst = GetModuleHandleA(nullptr);
    auto& procs = ClassProcs();
    auto known = procs.find(p.className);
    if (known == procs.end()) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        WNDPROC fallback = DefWindowProcA;
        if (!p.baseClass.empty()) {
            if (!GetClassInfoExA(nullptr, p.baseClass.c_str(), &wc))
                throw EOutOfResources("Cannot find window class " + p.baseClass);
            fallback = wc.lpfnWndProc;
        } else {
            wc.style = p.classStyle;
            wc.hCursor = p.cursor ? p.cursor : LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
            wc.hIcon = p.icon;
            wc.hIconSm = p.smallIcon;
        }
        wc.hInstance = inst;
        wc.lpfnWndProc = StaticWndProc;
        wc.lpszClassName = p.className.c_str();
        wc.hbrBackground = nullptr;
        if (!RegisterClassExA(&wc)) throw EOutOfResources("Cannot register window class " + p.className);
        known = procs.emplace(p.className, fallback).first;
    }
    m_defProc = known->second;
    m_createError = nullptr;
    // The font exists and is set before the window can be seen: a caption drawn before its font
    // arrives comes out in the system font, boxes for letters that font lacks.
    HFONT font = Font().Handle();
    const bool show = (p.style & WS_VISIBLE) != 0;
    TWinControl* outer = t_creating;
    t_creating = this;
    HWND hwnd = CreateWindowExA(p.exStyle, p.className.c_str(), p.caption.c_str(), p.style & ~WS_VISIBLE, p.x,
                                p.y, p.width, p.height, p.parent, nullptr, inst, this);
    t_creating = outer;
    if (!hwnd) {
        m_handle = nullptr;
        if (m_createError) std::rethrow_exception(std::exchange(m_createError, nullptr));
        throw EOutOfResources("Error creating window");
    }
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (show)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::DestroyWnd() {
    if (m_handle) DestroyWindow(m_handle);
}

void TWinControl::DestroyHandle() {
    if (!m_handle) return;
    DestroyWnd();
    m_handle = nullptr;
}

LRESULT CALLBACK TWinControl::StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // the window is of our class: its user data is ours
    auto* self = reinterpret_cast<TWinControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) {
        if (msg == WM_NCCREATE)
            self = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        if (!self) self = t_creating;
        if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
        self->m_handle = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Nothing may unwind through the system's frames: every exception ends here.
    try {
        LRESULT r = self->WndProc(msg, wp, lp);
        if (msg == WM_NCDESTROY) {
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            self->m_handle = nullptr;
        }
        return r;
    } catch (...) {
        if (msg == WM_NCCREATE || msg == WM_CREATE) {
            self->m_createError = std::current_exception();
            return msg == WM_CREATE ? -1 : FALSE;
        }
        if (Application) Application->HandleException(self);
        if (msg == WM_PAINT) ValidateRect(hwnd, nullptr);  // else the paint comes back forever
        return 0;
    }
}

LRESULT TWinControl::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) {
    return CallWindowProcA(m_defProc ? m_defProc : DefWindowProcA, m_handle, msg, wp, lp);
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    const bool ownClass = m_defProc == DefWindowProcA;
    switch (msg) {
    case WM_ERASEBKGND:
        if (ownClass) {
            RECT r;
            GetClientRect(m_handle, &r);
            FillRect(reinterpret_cast<HDC>(wp), &r, BackgroundBrush());
            return 1;
        }
        break;
    case WM_PAINT:
        if (ownClass) {
            PaintDC dc(m_handle);
            PaintContent(dc.Get(), dc.Area());
            return 0;
        }
        break;
    case WM_PRINTCLIENT:
        if (ownClass) {
            RECT r;
            GetClientRect(m_handle, &r);
            FillRect(reinterpret_cast<HDC>(wp), &r, BackgroundBrush());
            PaintContent(reinterpret_cast<HDC>(wp), r);
            return 0;
        }
        break;
    case WM_COMMAND:
        if (lp) {
            if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lp)); child && child != this)
                return child->ReflectedCommand(HIWORD(wp));
        }
        break;
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_HSCROLL:
    case WM_VSCROLL: {
        HWND from = nullptr;
        if (msg == WM_NOTIFY) from = reinterpret_cast<NMHDR*>(lp)->hwndFrom;
        else if (msg == WM_DRAWITEM) from = reinterpret_cast<DRAWITEMSTRUCT*>(lp)->hwndItem;
        else from = reinterpret_cast<HWND>(lp);
        if (TWinControl* child = FromHandle(from); child && child != this) {
            bool handled = false;
            LRESULT r = child->ReflectedMessage(msg, wp, lp, handled);
            if (handled) return r;
        }
        break;
    }
    case WM_SETFOCUS:
        if (TForm* form = ParentForm(); form && form != this) form->FocusChanged(this);
        break;
    case WM_SIZE:
        if (ownClass && !m_aligning) Realign();
        break;
    default:
        break;
    }
    return DefaultHandler(msg, wp, lp);
}

void TWinControl::PaintContent(HDC, const RECT&) {}

LRESULT TWinControl::ReflectedCommand(WORD) { return 0; }

LRESULT TWinControl::ReflectedMessage(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

HBRUSH TWinControl::BackgroundBrush() {
    if (!m_brush) m_brush.Reset(CreateSolidBrush(ColorToRGB(Color())));
    return m_brush.Get();
}
