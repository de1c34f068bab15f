/*
 * Connects a list window to a data-linked model: messages and data-link notices go into the model,
 * and a change comes back out through Changed, which refreshes the scroll bar, repaints and tells
 * screen readers. A press on a row captures the mouse and starts a timer; m_mouseY keeps the last
 * pointer height, so that the timer can go on scrolling while the mouse rests. Release or loss of
 * capture ends this through StopTracking. m_scrollBarVisible and m_scrollBarPos remember what the
 * bar last showed, which spares needless calls and has to be reset whenever the real bar may
 * differ.
 */
#include "win/DBLookupListBox.h"

#include <windowsx.h>

#include <algorithm>

#include "core/ClassRegistry.h"
#include "core/DataSource.h"
#include "core/ScrollMath.h"

namespace {
constexpr UINT_PTR kAutoScrollTimer = 1;
constexpr UINT kAutoScrollMs = 60;
TRegisterClass<TDBLookupListBox> registerDBLookupListBox("TDBLookupListBox");
}  // namespace

// GetTickCount, not GetTickCount64 (Vista): its wrap after 49.7 days at worst continues one
// type-ahead search across a pause.
TDBLookupListBox::TDBLookupListBox(TComponent* owner)
    : TWinControl(owner),
      m_link(this),
      m_source(m_link),
      m_model(&m_source),
      m_clock([] { return static_cast<std::int64_t>(GetTickCount()); }) {
    // The link, its source and the model are built in the order the class declares them, each
    // handed the one before; keep that order when adding members.
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    // On activation the model hears first, so the refresh in Changed already shows its new state.
    m_link.OnActiveChanged = [this](bool active) {
        if (active) m_model.LinkActivated();
        Changed();
    };
    m_link.OnDataSetChanged = [this] { Changed(); };
    m_link.OnDataSetScrolled = [this](int) { Changed(); };
    m_model.SetSource(&m_source);
    // 97 is only an offer: SetBounds cuts it to whole rows through m_model, which must therefore
    // exist by now.
    SetBounds(0, 0, 121, 97);
}

TDBLookupListBox::~TDBLookupListBox() {
    DestroyHandle();  // messages of the window's end still find the link and the model alive
    // The handlers go before the source is detached, so that detaching cannot call back into
    // Changed on a half-destroyed control.
    m_link.OnActiveChanged = nullptr;
    m_link.OnDataSetChanged = nullptr;
    m_link.OnDataSetScrolled = nullptr;
    if (TDataSource* source = m_link.DataSource()) source->RemoveFreeNotification(this);
    m_link.SetDataSource(nullptr);
}

// Setting the same source again returns early, which keeps the free notification registered just
// once. The old source is released before the link changes, and null leaves the list without a
// source.
void TDBLookupListBox::SetListSource(TDataSource* source) {
    TDataSource* old = m_link.DataSource();
    if (old == source) return;
    if (old) old->RemoveFreeNotification(this);
    if (source) source->FreeNotification(this);  // the source lives in another container
    m_link.SetDataSource(source);
    Changed();
}

const TPropertyTable* TDBLookupListBox::Properties() const {
    static const TPropertyTable table = TPropertyTable::Of<TDBLookupListBox>(TWinControl::Properties())
                                            .Prop("KeyField", &TDBLookupListBox::SetKeyField)
                                            .Prop("ListField", &TDBLookupListBox::SetListField)
                                            .Prop("ListSource", &TDBLookupListBox::SetListSource);
    return &table;
}

void TDBLookupListBox::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // The null test matters because DataSource() may itself be null and would otherwise match a
    // null component. Clearing the source here keeps the link from holding a pointer to a
    // destroyed object.
    if (operation == TOperation::opRemove && component &&
        component == static_cast<TComponent*>(m_link.DataSource()))
        SetListSource(nullptr);
}

int TDBLookupListBox::LineHeight() {
    // At least 1, so a font that measures nothing cannot produce rows without height.
    return std::max(Font().TextHeight(), 1);
}

// The height always holds whole rows: whatever is offered is cut down to the border plus as
// many rows of the font's line height as fit, at least one.
void TDBLookupListBox::SetBounds(int left, int top, int width, int height) {
    TWinControl::SetBounds(left, top, width, m_model.FitHeight(height, LineHeight()));
}

void TDBLookupListBox::FontChanged() {
    TWinControl::FontChanged();
    // Offers the present height again so that it is refitted to the new font: seven rows of 13
    // pixels fill 91, and at a line height of 16 only five fit, 80 pixels.
    SetBounds(m_left, m_top, m_width, m_height);
    Changed();
}

void TDBLookupListBox::ParentFontChanged() {
    TWinControl::ParentFontChanged();
    SetBounds(m_left, m_top, m_width, m_height);
    Changed();
}

void TDBLookupListBox::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.className = "TDBLookupListBox";
    params.style |= WS_VSCROLL;
    params.exStyle |= WS_EX_CLIENTEDGE;  // the sunken 2-pixel edge
}

void TDBLookupListBox::CreateWnd() {
    TWinControl::CreateWnd();
    // The remembered values may belong to an earlier window, while the new one starts with a bar
    // because of WS_VSCROLL.
    m_scrollBarPos = -1;
    m_scrollBarVisible = true;  // forces the first update to hide it
    UpdateScrollBar();
}

void TDBLookupListBox::Changed() {
    UpdateScrollBar();
    Invalidate();
    AnnounceSelection(false);
}

acc::Tree TDBLookupListBox::AccessibleTree() {
    RECT client{};
    GetClientRect(Handle(), &client);
    return acc::LookupListTree(m_model, client.right, Focused());
}

// Screen readers hear of a new selection, not of rows moving under an unchanged one; a row
// scrolled out of view is not announced.
void TDBLookupListBox::AnnounceSelection(bool focusGained) {
    // Without a window the announced key stays as it was, so a key selected early still counts as
    // new later.
    if (!HandleAllocated()) return;
    const bool changed = m_model.SelectedKey() != m_announcedKey;
    if (!changed && !focusGained) return;
    // Remembered before the row is checked: a selection made out of view is not announced later,
    // when it scrolls into view.
    if (changed) m_announcedKey = m_model.SelectedKey();
    const int row = m_model.SelectedRow();
    if (row < 0) return;
    if (changed) TAccessible::Raise(Handle(), EVENT_OBJECT_SELECTION, row);
    if (Focused()) TAccessible::Raise(Handle(), EVENT_OBJECT_FOCUS, row);
}

void TDBLookupListBox::UpdateScrollBar() {
    if (!HandleAllocated()) return;
    const LookupScrollBar bar = m_model.ScrollBar();
    HWND h = Handle();
    if (bar.visible) {
        // A hidden bar or a moved thumb needs new scroll data; an unchanged visible bar is left
        // alone, which avoids redrawing it on each data notice.
        if (!m_scrollBarVisible || bar.position != m_scrollBarPos) {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
            si.nMin = 0;
            si.nMax = LookupScrollBar::kMax;
            // With a page of 0 the thumb can reach kMax itself, since Windows limits the position
            // to nMax - max(nPage - 1, 0).
            si.nPage = 0;
            si.nPos = bar.position;
            SetScrollInfo(h, SB_VERT, &si, TRUE);
        }
        if (!m_scrollBarVisible) ShowScrollBar(h, SB_VERT, TRUE);
    } else if (m_scrollBarVisible) {
        ShowScrollBar(h, SB_VERT, FALSE);
    }
    m_scrollBarVisible = bar.visible;
    m_scrollBarPos = bar.visible ? bar.position : -1;
}

// Repaints the whole client area whatever part was asked for: each row fills its own rectangle and
// the strip below the last row is filled at the end. WM_ERASEBKGND relies on this.
void TDBLookupListBox::PaintContent(HDC dc, const RECT& area) {
    (void)area;
    RECT client{};
    GetClientRect(Handle(), &client);
    const int lineHeight = m_model.LineHeight();
    const COLORREF back = ColorToRGB(Color());
    const COLORREF text = ColorToRGB(Font().Color());
    SelectGuard font(dc, Font().Handle());
    SetBkMode(dc, OPAQUE);
    const LookupAlign align = m_model.Active() ? m_source.TextAlign() : LookupAlign::Left;
    for (int row = 0; row < m_model.Rows(); ++row) {
        RECT r{client.left, row * lineHeight, client.right, (row + 1) * lineHeight};
        const LookupRow data = m_model.Row(row);
        SetBkColor(dc, data.selected ? GetSysColor(COLOR_HIGHLIGHT) : back);
        SetTextColor(dc, data.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        // In a client area 100 pixels wide, a text of 40 starts at 2 when left-aligned, at 100 -
        // 40 - 3 = 57 when right-aligned and at 30 when centred.
        int x = r.left + 2;
        if (align != LookupAlign::Left && !data.text.empty()) {
            SIZE size{};
            GetTextExtentPoint32A(dc, data.text.data(), static_cast<int>(data.text.size()), &size);
            x = align == LookupAlign::Right ? r.right - size.cx - 3
                                            : r.left + (r.right - r.left - size.cx) / 2;
        }
        // a blank row is the opaque fill alone
        ExtTextOutA(dc, x, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, data.text.data(),
                    static_cast<UINT>(data.text.size()), nullptr);
    }
    const int used = m_model.Rows() * lineHeight;
    if (used < client.bottom) {
        RECT rest{client.left, used, client.right, client.bottom};
        SetBkColor(dc, back);
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rest, "", 0, nullptr);
    }
}

// Returns true for a navigation key even when the selection cannot move, so the key goes no
// further; other keys are left to the base class.
bool TDBLookupListBox::KeyDown(WPARAM vk) {
    LookupNavKey key;
    switch (vk) {
    case VK_UP: key = LookupNavKey::Up; break;
    case VK_DOWN: key = LookupNavKey::Down; break;
    case VK_LEFT: key = LookupNavKey::Left; break;
    case VK_RIGHT: key = LookupNavKey::Right; break;
    case VK_PRIOR: key = LookupNavKey::PageUp; break;
    case VK_NEXT: key = LookupNavKey::PageDown; break;
    case VK_HOME: key = LookupNavKey::Home; break;
    case VK_END: key = LookupNavKey::End; break;
    default: return false;
    }
    if (m_model.KeyDown(key)) Changed();
    return true;
}

void TDBLookupListBox::StopTracking() {
    if (m_timer && HandleAllocated()) KillTimer(Handle(), kAutoScrollTimer);
    m_timer = false;
    m_model.MouseUp();
}

LRESULT TDBLookupListBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
        return 1;  // PaintContent covers the whole client area
    case WM_GETOBJECT: {
        bool handled = false;
        const LRESULT r = m_accessible.Answer(wp, lp, handled);
        if (handled) return r;
        break;
    }
    case WM_SETFOCUS: {
        // The base class takes the focus first; then the selected row is announced even though its
        // key has not changed.
        const LRESULT r = TWinControl::WndProc(msg, wp, lp);
        AnnounceSelection(true);
        return r;
    }
    case WM_DESTROY:
        m_accessible.Disconnect();
        break;
    case WM_KEYDOWN:
        if (KeyDown(wp)) return 0;
        break;
    case WM_CHAR:
        if (m_model.Char(static_cast<unsigned char>(wp), m_clock())) Changed();
        return 0;
    case WM_LBUTTONDOWN:
    // In a fast series of clicks Windows can send the second press as a double-click instead of a
    // button-down, so both are treated alike.
    case WM_LBUTTONDBLCLK: {
        if (CanFocus() && !Focused()) SetFocus();
        // The coordinate is signed: under capture the pointer may be above the window, where y is
        // negative.
        m_mouseY = GET_Y_LPARAM(lp);
        if (m_model.MouseDown(m_mouseY)) {
            SetCapture(Handle());
            // m_timer records whether the timer really started, so StopTracking kills only one
            // that exists.
            m_timer = SetTimer(Handle(), kAutoScrollTimer, kAutoScrollMs, nullptr) != 0;
            Changed();
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_model.Tracking()) {
            m_mouseY = GET_Y_LPARAM(lp);
            if (m_model.MouseMove(m_mouseY, m_model.Rows() * m_model.LineHeight())) Changed();
            return 0;
        }
        break;
    case WM_TIMER:
        if (wp == kAutoScrollTimer) {
            // No mouse moves arrive while the pointer is still, so the timer works from the last
            // stored height, measured against the height of the rows and not of the client area.
            const int direction =
                m_model.AutoScrollDirection(m_mouseY, m_model.Rows() * m_model.LineHeight());
            if (direction != 0 && m_model.AutoScrollStep(direction)) Changed();
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (m_model.Tracking()) {
            // Tracking ends first because ReleaseCapture sends WM_CAPTURECHANGED at once, and that
            // handler stops tracking only if it is still on.
            StopTracking();
            if (GetCapture() == Handle()) ReleaseCapture();
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        if (m_model.Tracking()) StopTracking();
        break;
    case WM_MOUSEWHEEL: {
        // whole rows by the system's setting, through the scroll bar's path
        UINT lines = 3;
        if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
        // WHEEL_PAGESCROLL is the largest UINT and would turn negative as an int, so it gets its
        // own constant; other settings are capped to stay well inside int.
        const int perNotch = lines == WHEEL_PAGESCROLL ? scroll::kWheelPage
                                                       : static_cast<int>(std::min<UINT>(lines, 100000));
        if (m_model.Wheel(GET_WHEEL_DELTA_WPARAM(wp), perNotch)) Changed();
        return 0;
    }
    case WM_VSCROLL: {
        LookupScroll code;
        switch (LOWORD(wp)) {
        case SB_LINEUP: code = LookupScroll::LineUp; break;
        case SB_LINEDOWN: code = LookupScroll::LineDown; break;
        case SB_PAGEUP: code = LookupScroll::PageUp; break;
        case SB_PAGEDOWN: code = LookupScroll::PageDown; break;
        case SB_TOP: code = LookupScroll::Top; break;
        case SB_BOTTOM: code = LookupScroll::Bottom; break;
        case SB_THUMBPOSITION: code = LookupScroll::Thumb; break;
        default: return 0;  // thumb tracking and end-of-scroll move nothing
        }
        m_scrollBarPos = -1;  // the thumb may have been dragged elsewhere: put it back
        // Both branches end in UpdateScrollBar, so the thumb is put back even when the list did
        // not move.
        if (m_model.Scroll(code, static_cast<short>(HIWORD(wp)))) Changed();
        else UpdateScrollBar();
        return 0;
    }
    default:
        break;
    }
    return TWinControl::WndProc(msg, wp, lp);
}
