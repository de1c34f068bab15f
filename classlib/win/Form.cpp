/*
 * Runs a top-level window together with two globals, Screen, where it registers, and Application,
 * whose window owns it and whose icons it borrows; either may be null. Bounds and window state
 * flow both ways: setters act on the window, while WM_WINDOWPOSCHANGED and WM_SIZE write back what
 * the window system did, with m_syncingBounds stopping the echo. m_activeControl remembers where
 * the focus belongs while the form is inactive or hidden, and activation hands the focus back to
 * it. Once a stored description has been read, the font is scaled to the screen's density and the
 * controls to the font.
 */
#include "win/Form.h"

#include <algorithm>
#include <optional>

#include "core/ClassRegistry.h"
#include "core/ControlLayout.h"
#include "core/Exceptions.h"
#include "core/Screen.h"
#include "core/ScrollMath.h"
#include "core/Strings.h"
#include "win/Application.h"

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    SetVisible(false);
    SetColor(clBtnFace);
    // Written straight to the fields, as there is no window yet to move.
    m_left = 0;
    m_top = 0;
    m_width = 320;
    m_height = 240;
    if (Screen) Screen->InsertForm(this);
}

TForm::~TForm() {
    if (Screen) Screen->RemoveForm(this);
    if (Application) Application->FormDestroyed(this);
    // The owned components are destroyed here and not left to the base destructor: the object is
    // still a TForm, so removal notices reach TForm::Notification and its members are still alive.
    Destroying();
    DestroyComponents();
}

void TForm::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    // Assigned, not added: the styles the base class chose for a control are dropped, and the
    // extended style below is replaced in the same way.
    p.style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    switch (m_borderStyle) {
    case bsNone: p.style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: p.style |= WS_CAPTION | WS_BORDER; break;
    case bsDialog: p.style |= WS_POPUP | WS_CAPTION | DS_MODALFRAME; break;
    default: p.style |= WS_CAPTION | WS_THICKFRAME; break;
    }
    // The minimise and maximise boxes depend on the system menu, as Windows shows them only
    // together with WS_SYSMENU. A bsSingle form with just biMinimize therefore gets no box, and a
    // bsDialog form gets neither box whatever its icons say.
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
    // Needs the window the base class has just created.
    UpdateScrollBars();
}

void TForm::Show() { SetVisible(true); }
void TForm::Hide() { SetVisible(false); }

void TForm::VisibleChanged() {
    if (Visible()) {
        HandleNeeded();
        // Laid out before it is shown, so the controls are in place when the form first appears.
        Realign();
        int cmd = m_windowState == wsMaximized   ? SW_SHOWMAXIMIZED
                  : m_windowState == wsMinimized ? SW_SHOWMINIMIZED
                                                 : SW_SHOWNORMAL;
        ShowWindow(Handle(), cmd);
    } else if (HandleAllocated()) {
        ShowWindow(Handle(), SW_HIDE);
    }
}

// Any other form is only hidden: the object and its window live on, and Show brings it back.
void TForm::Close() {
    // The main form is not hidden: closing it ends the program.
    if (Application && Application->MainForm() == this) Application->Terminate();
    else Hide();
}

void TForm::SetWindowState(TWindowState s) {
    if (s == m_windowState) return;
    // Stored before the window is touched: a hidden form only remembers the state, and
    // VisibleChanged applies it when the form is shown.
    m_windowState = s;
    if (HandleAllocated() && IsWindowVisible(Handle()))
        ShowWindow(Handle(), s == wsMaximized ? SW_SHOWMAXIMIZED : s == wsMinimized ? SW_MINIMIZE
                                                                                    : SW_RESTORE);
}

// The control is remembered even if it cannot take the focus now; the next activation tries again.
// Null just forgets the old one.
void TForm::SetActiveControl(TWinControl* c) {
    m_activeControl = c;
    if (c && HandleAllocated() && IsWindowVisible(Handle()) && c->CanFocus()) ::SetFocus(c->Handle());
}

void TForm::FocusChanged(TWinControl* c) { m_activeControl = c; }

std::vector<TWinControl*> TForm::TabStops() const {
    std::vector<TWinControl*> all, stops;
    GetTabOrderList(all);
    for (TWinControl* w : all)
        if (w->TabStop() && w->CanFocus()) stops.push_back(w);
    return stops;
}

void TForm::SelectNext(TWinControl* current, bool forward) {
    std::vector<TWinControl*> stops = TabStops();
    auto it = std::find(stops.begin(), stops.end(), current);
    // Stays empty when current is null or not a tab stop, which leaves the starting point to
    // NextTabStop. If that finds no stop, the focus stays where it is.
    std::optional<size_t> at;
    if (it != stops.end()) at = static_cast<size_t>(it - stops.begin());
    if (std::optional<size_t> next = layout::NextTabStop(stops.size(), at, forward)) SetActiveControl(stops[*next]);
}

void TForm::BoundsChanged() {
    // While WM_WINDOWPOSCHANGED copies the window's own position into the fields, moving the
    // window again would only send the same message back.
    if (!m_syncingBounds && HandleAllocated())
        SetWindowPos(Handle(), nullptr, m_left, m_top, m_width, m_height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::FontChanged() { TWinControl::FontChanged(); }

//--- messages

// The control of this form that has the keyboard focus (or holds the window that has it).
TWinControl* TForm::FocusedControl() const {
    // The focus may sit in an inner window that has no control object of its own, so the search
    // climbs through the parents until it finds a control of this form or reaches the form itself.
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
        // A remembered control that can no longer take the focus is passed over for the first tab
        // stop.
        TWinControl* target = (m_activeControl && m_activeControl->CanFocus()) ? m_activeControl : nullptr;
        if (!target) {
            std::vector<TWinControl*> stops = TabStops();
            if (!stops.empty()) target = stops.front();
        }
        if (target) {
            m_activeControl = target;
            ::SetFocus(target->Handle());
            // The default handling is skipped because it would set the focus to the form itself.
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
        // When the form's own window receives the focus, it passes it on to the remembered
        // control, so typing does not end up in the bare form.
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
    // Windows uses the low four bits of the command for itself, hence the mask: 0xF022 still
    // counts as SC_MINIMIZE, 0xF020.
    case WM_SYSCOMMAND:
        // Minimising the main window minimises the whole application.
        if ((wp & 0xFFF0) == SC_MINIMIZE && Application && Application->MainForm() == this) {
            Application->Minimize();
            return 0;
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A zero lp means the form's own scroll bar; otherwise a scroll bar control sent the
        // message, and the base class gets it.
        if (lp == 0) {
            Scroll(msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wp));
            return 0;
        }
        break;
    case WM_WINDOWPOSCHANGED: {
        // Must be passed on first, because the default handling of this message is what sends
        // WM_SIZE, on which the layout below depends.
        LRESULT r = DefaultHandler(msg, wp, lp);
        // A minimised window reports a parking position off the screen, which must not replace the
        // real bounds.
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
        // Catches changes made with the title bar or the system menu, which bypass SetWindowState.
        // Other values of wp leave the state alone.
        if (wp == SIZE_MAXIMIZED) m_windowState = wsMaximized;
        else if (wp == SIZE_MINIMIZED) m_windowState = wsMinimized;
        else if (wp == SIZE_RESTORED) m_windowState = wsNormal;
        // A minimised form has no client area worth laying out, so the controls keep their places
        // until it is restored.
        if (wp != SIZE_MINIMIZED) Realign();
        return DefaultHandler(msg, wp, lp);
    default:
        break;
    }
    return TWinControl::WndProc(msg, wp, lp);
}

void TForm::Notification(TComponent* c, TOperation op) {
    TWinControl::Notification(c, op);
    // Without this the next activation would use a pointer to a destroyed control.
    if (op == TOperation::opRemove && c == m_activeControl) m_activeControl = nullptr;
}

//--- loading and scaling

const TPropertyTable* TForm::Properties() const {
    static constexpr auto Int = [](const TValue& v) { return static_cast<int>(v.AsInt()); };
    static const TIdentValue<TBorderStyle> kBorderStyles[] = {
        {"bsNone", bsNone},
        {"bsSingle", bsSingle},
        {"bsSizeable", bsSizeable},
        {"bsDialog", bsDialog},
        {"bsToolWindow", bsToolWindow},
        {"bsSizeToolWin", bsSizeToolWin},
    };
    static const TIdentValue<TPosition> kPositions[] = {{"poDesigned", poDesigned},
                                                        {"poDefault", poDefault},
                                                        {"poDefaultPosOnly", poDefaultPosOnly},
                                                        {"poDefaultSizeOnly", poDefaultSizeOnly},
                                                        {"poScreenCenter", poScreenCenter}};
    static const TIdentValue<TWindowState> kStates[] = {
        {"wsNormal", wsNormal}, {"wsMinimized", wsMinimized}, {"wsMaximized", wsMaximized}};
    static const TIdentValue<unsigned> kIcons[] = {
        {"biSystemMenu", biSystemMenu}, {"biMinimize", biMinimize}, {"biMaximize", biMaximize}, {"biHelp", biHelp}};
    // Built once and shared by all forms. Entries that write a field directly have no immediate
    // effect on the window: BorderStyle and BorderIcons count only when CreateParams runs, so they
    // have to be read before the window is created. WindowState goes through its setter and also
    // reaches a visible window.
    static const TPropertyTable table =
        TPropertyTable::Of<TForm>(TWinControl::Properties())
            .Custom("PixelsPerInch", [](TForm& f, const TValue& v) { f.m_pixelsPerInch = Int(v); })
            .Custom("TextHeight", [](TForm& f, const TValue& v) { f.m_textHeight = Int(v); })
            .Prop("AutoScroll", &TForm::SetAutoScroll)
            .Custom("Scaled", [](TForm& f, const TValue& v) { f.m_scaled = v.AsBool(); })
            .Custom("KeyPreview", [](TForm& f, const TValue& v) { f.m_keyPreview = v.AsBool(); })
            .Custom("BorderStyle", [](TForm& f, const TValue& v) { f.m_borderStyle = IdentValue(v, kBorderStyles); })
            .Custom("Position", [](TForm& f, const TValue& v) { f.m_position = IdentValue(v, kPositions); })
            .Custom("WindowState", [](TForm& f, const TValue& v) { f.SetWindowState(IdentValue(v, kStates)); })
            .Custom("BorderIcons", [](TForm& f, const TValue& v) { f.m_borderIcons = SetValue(v, kIcons); })
            .Custom("HorzScrollBar.Increment", [](TForm& f, const TValue& v) { f.m_horz.SetIncrement(Int(v)); })
            .Custom("HorzScrollBar.Margin", [](TForm& f, const TValue& v) { f.m_horz.SetMargin(Int(v)); })
            .Custom("HorzScrollBar.Tracking", [](TForm& f, const TValue& v) { f.m_horz.SetTracking(v.AsBool()); })
            .Custom("VertScrollBar.Increment", [](TForm& f, const TValue& v) { f.m_vert.SetIncrement(Int(v)); })
            .Custom("VertScrollBar.Margin", [](TForm& f, const TValue& v) { f.m_vert.SetMargin(Int(v)); })
            .Custom("VertScrollBar.Tracking", [](TForm& f, const TValue& v) { f.m_vert.SetTracking(v.AsBool()); });
    return &table;
}

void TForm::DescriptionRead() {
    // Relies on PixelsPerInch, TextHeight and the font having been read already. A form with
    // Scaled off keeps its stored sizes.
    if (m_scaled && Screen) ScaleForDensity(Screen->PixelsPerInch());
}

// The font follows the density; the controls follow the font's new line height. The form's
// own place and outer size stay as stored.
void TForm::ScaleForDensity(int screenPpi) {
    // A font height of -12 stored at 96 pixels per inch becomes -18 on a screen of 144. A stored
    // density of zero or less skips this step.
    if (screenPpi != m_pixelsPerInch && m_pixelsPerInch > 0)
        Font().SetHeight(scroll::MulDiv(Font().Height(), screenPpi, m_pixelsPerInch));
    // Measured after the font has changed, since line heights do not grow exactly with the
    // density. If 13 was stored and 20 is measured, the controls are scaled by 20/13, not by the
    // ratio of the densities.
    int measured = Font().TextHeight();
    if (measured != m_textHeight && m_textHeight > 0) {
        // Alignment is held off until every control has its new size, so none is laid out among
        // half-scaled neighbours. The loop walks a copy, so a change to m_controls on the way
        // cannot upset it.
        DisableAlign();
        for (TControl* c : std::vector<TControl*>(m_controls)) c->ChangeScale(measured, m_textHeight);
        EnableAlign();
        // Storing the measured height, and the density below, makes a second call with the same
        // density change nothing.
        m_textHeight = measured;
    }
    m_pixelsPerInch = screenPpi;
}

void TForm::Loaded() { TWinControl::Loaded(); }
