#include "win/Form.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/Screen.h"
#include "core/ScrollMath.h"
#include "core/Strings.h"
#include "win/Application.h"

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    SetVisible(false);
    SetColor(clBtnFace);
    m_left = 0;
    m_top = 0;
    m_width = 320;
    m_height = 240;
    if (Screen) Screen->InsertForm(this);
}

TForm::~TForm() {
    if (Screen) Screen->RemoveForm(this);
    if (Application) Application->FormDestroyed(this);
    Destroying();
    DestroyComponents();
}

void TForm::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    switch (m_borderStyle) {
    case bsNone: p.style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: p.style |= WS_CAPTION | WS_BORDER; break;
    case bsDialog: p.style |= WS_POPUP | WS_CAPTION | DS_MODALFRAME; break;
    default: p.style |= WS_CAPTION | WS_THICKFRAME; break;
    }
    if (m_borderStyle != bsNone && (m_borderIcons & biSystemMenu)) {
        p.style |= WS_SYSMENU;
        if (m_borderStyle != bsDialog) {
            if (m_borderIcons & biMinimize) p.style |= WS_MINIMIZEBOX;
            if (m_borderIcons & biMaximize) p.style |= WS_MAXIMIZEBOX;
        }
    }
    p.exStyle = WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
    // Owned by the application's window, which holds the task-bar button.
    p.parent = Application ? Application->Handle() : nullptr;
    p.icon = Application ? Application->Icon() : nullptr;
    p.smallIcon = Application ? Application->SmallIcon() : nullptr;
}

void TForm::CreateWnd() {
    TWinControl::CreateWnd();
    UpdateScrollBars();
}

void TForm::Show() { SetVisible(true); }
void TForm::Hide() { SetVisible(false); }

void TForm::VisibleChanged() {
    if (Visible()) {
        HandleNeeded();
        Realign();
        int cmd = m_windowState == wsMaximized   ? SW_SHOWMAXIMIZED
                  : m_windowState == wsMinimized ? SW_SHOWMINIMIZED
                                                 : SW_SHOWNORMAL;
        ShowWindow(Handle(), cmd);
    } else if (HandleAllocated()) {
        ShowWindow(Handle(), SW_HIDE);
    }
}

void TForm::Close() {
    // The main form is not hidden: closing it ends the program.
    if (Application && Application->MainForm() == this) Application->Terminate();
    else Hide();
}

void TForm::SetWindowState(TWindowState s) {
    if (s == m_windowState) return;
    m_windowState = s;
    if (HandleAllocated() && IsWindowVisible(Handle()))
        ShowWindow(Handle(), s == wsMaximized ? SW_SHOWMAXIMIZED : s == wsMinimized ? SW_MINIMIZE
                                                                                    : SW_RESTORE);
}

void TForm::SetActiveControl(TWinControl* c) {
    m_activeControl = c;
    if (c && HandleAllocated() && IsWindowVisible(Handle()) && c->CanFocus()) ::SetFocus(c->Handle());
}

void TForm::FocusChanged(TWinControl* c) { m_activeControl = c; }

void TForm::SelectNext(TWinControl* current, bool forward) {
    std::vector<TWinControl*> all, stops;
    GetTabOrderList(all);
    for (TWinControl* w : all)
        if (w->TabStop() && w->CanFocus()) stops.push_back(w);
    if (stops.empty()) return;
    auto it = std::find(stops.begin(), stops.end(), current);
    size_t n = stops.size(), i;
    if (it == stops.end()) i = forward ? 0 : n - 1;
    else i = forward ? (static_cast<size_t>(it - stops.begin()) + 1) % n
                     : (static_cast<size_t>(it - stops.begin()) + n - 1) % n;
    SetActiveControl(stops[i]);
}

void TForm::BoundsChanged() {
    if (!m_syncingBounds && HandleAllocated())
        SetWindowPos(Handle(), nullptr, m_left, m_top, m_width, m_height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::FontChanged() { TWinControl::FontChanged(); }

//--- scrolling

void TForm::UpdateScrollBars() { ApplyScroll(m_horz.m_position, m_vert.m_position); }

// Recomputes the extents from the controls (in unscrolled content), decides both bars and
// moves the unaligned controls by the change of position; aligned ones follow in AlignControls.
void TForm::ApplyScroll(int wantX, int wantY) {
    if (!HandleAllocated() || m_updatingBars) return;
    m_updatingBars = true;
    int oldX = m_horz.m_position, oldY = m_vert.m_position;
    std::vector<scroll::ControlBox> boxes;
    for (TControl* c : m_controls) {
        if (!c->Visible()) continue;
        unsigned a = c->Anchors();
        bool h = c->Align() == alLeft || (c->Align() == alNone && (a & akLeft) && !(a & akRight));
        bool v = c->Align() == alTop || (c->Align() == alNone && (a & akTop) && !(a & akBottom));
        boxes.push_back({c->Left() + oldX, c->Top() + oldY, c->Width(), c->Height(), h, v});
    }
    int extW = m_autoScroll ? scroll::ExtentW(boxes) + (boxes.empty() ? 0 : m_horz.m_margin) : 0;
    int extH = m_autoScroll ? scroll::ExtentH(boxes) + (boxes.empty() ? 0 : m_vert.m_margin) : 0;
    RECT cr;
    GetClientRect(Handle(), &cr);
    LONG style = GetWindowLongA(Handle(), GWL_STYLE);
    int cxv = GetSystemMetrics(SM_CXVSCROLL), cyh = GetSystemMetrics(SM_CYHSCROLL);
    int w0 = cr.right + ((style & WS_VSCROLL) ? cxv : 0);
    int h0 = cr.bottom + ((style & WS_HSCROLL) ? cyh : 0);
    if (IsIconic(Handle())) {
        m_updatingBars = false;
        return;
    }
    scroll::Bars b = scroll::Compute(w0, h0, extW, extH, wantX, wantY, cxv, cyh);
    m_horz.m_range = extW;
    m_vert.m_range = extH;
    m_horz.m_visible = b.horz.visible;
    m_vert.m_visible = b.vert.visible;
    m_horz.m_position = b.horz.pos;
    m_vert.m_position = b.vert.pos;
    auto setBar = [&](int bar, const scroll::Axis& axis) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        if (axis.visible) {
            si.nMax = axis.range - 1;
            si.nPage = static_cast<UINT>(axis.page);
            si.nPos = axis.pos;
        }
        SetScrollInfo(Handle(), bar, &si, TRUE);
        ShowScrollBar(Handle(), bar, axis.visible);
    };
    try {
        setBar(SB_HORZ, b.horz);
        setBar(SB_VERT, b.vert);
        int dx = b.horz.pos - oldX, dy = b.vert.pos - oldY;
        if (dx || dy)
            for (TControl* c : std::vector<TControl*>(m_controls))
                if (c->Align() == alNone) c->SetBounds(c->Left() - dx, c->Top() - dy, c->Width(), c->Height());
    } catch (...) {
        m_updatingBars = false;
        throw;
    }
    m_updatingBars = false;
}

void TForm::ScrollTo(int x, int y) {
    ApplyScroll(x, y);
    Realign();
}

void TForm::Scroll(int bar, WORD code) {
    TControlScrollBar& sb = bar == SB_HORZ ? m_horz : m_vert;
    RECT cr;
    GetClientRect(Handle(), &cr);
    int page = bar == SB_HORZ ? cr.right : cr.bottom;
    int pos = sb.m_position;
    switch (code) {
    case SB_LINEUP: pos -= sb.m_increment; break;
    case SB_LINEDOWN: pos += sb.m_increment; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = sb.m_range; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // Without tracking the content moves only when the thumb is released.
        if (code == SB_THUMBTRACK && !sb.m_tracking) return;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(Handle(), bar, &si);
        pos = si.nTrackPos;
        break;
    }
    default: return;
    }
    if (bar == SB_HORZ) ScrollTo(pos, m_vert.m_position);
    else ScrollTo(m_horz.m_position, pos);
}

RECT TForm::AlignArea() {
    RECT cr{0, 0, 0, 0};
    if (HandleAllocated()) GetClientRect(Handle(), &cr);
    int x = m_horz.m_position, y = m_vert.m_position;
    return RECT{-x, -y, -x + std::max<int>(cr.right, m_horz.m_range), -y + std::max<int>(cr.bottom, m_vert.m_range)};
}

void TForm::AlignControls(RECT) {
    UpdateScrollBars();
    TWinControl::AlignControls(AlignArea());
}

//--- messages

// The control of this form that has the keyboard focus (or holds the window that has it).
TWinControl* TForm::FocusedControl() const {
    for (HWND h = GetFocus(); h && h != m_handle; h = GetParent(h))
        if (TWinControl* c = FromHandle(h); c && c->ParentForm() == this) return c;
    return nullptr;
}

LRESULT TForm::WmActivate(WPARAM wp, LPARAM lp) {
    if (LOWORD(wp) == WA_INACTIVE) {
        // the focus is still ours here; it comes back to this control on the next activation
        if (TWinControl* c = FocusedControl()) m_activeControl = c;
    } else if (!HIWORD(wp)) {
        m_activatedOnce = true;
        TWinControl* target = (m_activeControl && m_activeControl->CanFocus()) ? m_activeControl : nullptr;
        if (!target) {
            std::vector<TWinControl*> all;
            GetTabOrderList(all);
            for (TWinControl* w : all)
                if (w->TabStop() && w->CanFocus()) {
                    target = w;
                    break;
                }
        }
        if (target) {
            m_activeControl = target;
            ::SetFocus(target->Handle());
            return 0;
        }
    }
    return DefaultHandler(WM_ACTIVATE, wp, lp);
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ACTIVATE:
        return WmActivate(wp, lp);
    case WM_SETFOCUS:
        if (m_activeControl && m_activeControl->CanFocus()) {
            ::SetFocus(m_activeControl->Handle());
            return 0;
        }
        break;
    case WM_GETICON:
        // No icon of its own: the application's. Answered here rather than stored with
        // WM_SETICON, which would make the window system convert the icons a second time.
        if (LRESULT own = DefaultHandler(msg, wp, lp)) return own;
        if (!Application) return 0;
        if (wp == ICON_BIG) return reinterpret_cast<LRESULT>(Application->Icon());
        if (wp == ICON_SMALL2) return reinterpret_cast<LRESULT>(Application->SmallIcon());
        return 0;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_SYSCOMMAND:
        // Minimising the main window minimises the whole application.
        if ((wp & 0xFFF0) == SC_MINIMIZE && Application && Application->MainForm() == this) {
            Application->Minimize();
            return 0;
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (lp == 0) {
            Scroll(msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wp));
            return 0;
        }
        break;
    case WM_WINDOWPOSCHANGED: {
        LRESULT r = DefaultHandler(msg, wp, lp);
        if (!IsIconic(Handle())) {
            RECT wr;
            GetWindowRect(Handle(), &wr);
            m_syncingBounds = true;
            TControl::SetBounds(wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top);
            m_syncingBounds = false;
        }
        return r;
    }
    case WM_SIZE:
        if (wp == SIZE_MAXIMIZED) m_windowState = wsMaximized;
        else if (wp == SIZE_MINIMIZED) m_windowState = wsMinimized;
        else if (wp == SIZE_RESTORED) m_windowState = wsNormal;
        if (wp != SIZE_MINIMIZED) Realign();
        return DefaultHandler(msg, wp, lp);
    default:
        break;
    }
    return TWinControl::WndProc(msg, wp, lp);
}

void TForm::Notification(TComponent* c, TOperation op) {
    TWinControl::Notification(c, op);
    if (op == TOperation::opRemove && c == m_activeControl) m_activeControl = nullptr;
}

//--- loading and scaling

namespace {
TBorderStyle BorderStyleFrom(const std::string& s) {
    static const std::pair<const char*, TBorderStyle> k[] = {
        {"bsNone", bsNone},
        {"bsSingle", bsSingle},
        {"bsSizeable", bsSizeable},
        {"bsDialog", bsDialog},
        {"bsToolWindow", bsToolWindow},
        {"bsSizeToolWin", bsSizeToolWin},
    };
    for (const auto& [n, v] : k)
        if (SameText(n, s)) return v;
    throw EPropertyError("Invalid property value");
}
TPosition PositionFrom(const std::string& s) {
    static const std::pair<const char*, TPosition> k[] = {{"poDesigned", poDesigned},
                                                          {"poDefault", poDefault},
                                                          {"poDefaultPosOnly", poDefaultPosOnly},
                                                          {"poDefaultSizeOnly", poDefaultSizeOnly},
                                                          {"poScreenCenter", poScreenCenter}};
    for (const auto& [n, v] : k)
        if (SameText(n, s)) return v;
    throw EPropertyError("Invalid property value");
}
}  // namespace

bool TForm::SetProperty(std::string_view name, const TValue& v) {
    auto bar = [&](TControlScrollBar& sb, std::string_view field) {
        if (SameText(field, "Increment")) sb.SetIncrement(static_cast<int>(v.AsInt()));
        else if (SameText(field, "Margin")) sb.SetMargin(static_cast<int>(v.AsInt()));
        else if (SameText(field, "Tracking")) sb.SetTracking(v.AsBool());
        else return false;
        return true;
    };
    if (SameText(name, "PixelsPerInch")) m_pixelsPerInch = static_cast<int>(v.AsInt());
    else if (SameText(name, "TextHeight")) m_textHeight = static_cast<int>(v.AsInt());
    else if (SameText(name, "AutoScroll")) m_autoScroll = v.AsBool();
    else if (SameText(name, "Scaled")) m_scaled = v.AsBool();
    else if (SameText(name, "KeyPreview")) m_keyPreview = v.AsBool();
    else if (SameText(name, "BorderStyle")) m_borderStyle = BorderStyleFrom(v.AsIdent());
    else if (SameText(name, "Position")) m_position = PositionFrom(v.AsIdent());
    else if (SameText(name, "WindowState")) {
        const std::string& s = v.AsIdent();
        if (SameText(s, "wsNormal")) SetWindowState(wsNormal);
        else if (SameText(s, "wsMinimized")) SetWindowState(wsMinimized);
        else if (SameText(s, "wsMaximized")) SetWindowState(wsMaximized);
        else throw EPropertyError("Invalid property value");
    } else if (SameText(name, "BorderIcons")) {
        unsigned icons = 0;
        for (const std::string& s : v.AsSet()) {
            if (SameText(s, "biSystemMenu")) icons |= biSystemMenu;
            else if (SameText(s, "biMinimize")) icons |= biMinimize;
            else if (SameText(s, "biMaximize")) icons |= biMaximize;
            else if (SameText(s, "biHelp")) icons |= biHelp;
            else throw EPropertyError("Invalid property value");
        }
        m_borderIcons = icons;
    } else if (name.substr(0, 14) == "HorzScrollBar.") {
        return bar(m_horz, name.substr(14));
    } else if (name.substr(0, 14) == "VertScrollBar.") {
        return bar(m_vert, name.substr(14));
    } else {
        return TWinControl::SetProperty(name, v);
    }
    return true;
}

void TForm::DescriptionRead() {
    if (m_scaled && Screen) ScaleForDensity(Screen->PixelsPerInch());
}

// The font follows the density; the controls follow the font's new line height. The form's
// own place and outer size stay as stored.
void TForm::ScaleForDensity(int screenPpi) {
    if (screenPpi != m_pixelsPerInch && m_pixelsPerInch > 0)
        Font().SetHeight(scroll::MulDiv(Font().Height(), screenPpi, m_pixelsPerInch));
    int measured = Font().TextHeight();
    if (measured != m_textHeight && m_textHeight > 0) {
        DisableAlign();
        for (TControl* c : std::vector<TControl*>(m_controls)) c->ChangeScale(measured, m_textHeight);
        EnableAlign();
        m_textHeight = measured;
    }
    m_pixelsPerInch = screenPpi;
}

void TForm::Loaded() { TWinControl::Loaded(); }
