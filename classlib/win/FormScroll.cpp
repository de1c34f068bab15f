// TForm's automatic scrolling: the extents of its controls, its scroll bars and the area its
// controls align in.
#include "win/Form.h"

#include <vector>

#include "core/ControlLayout.h"
#include "core/ScrollMath.h"

// Asks for the positions already held, so they are clamped again when the client area or the
// content has shrunk since the last call.
void TForm::UpdateScrollBars() { ApplyScroll(m_horz.m_position, m_vert.m_position); }

// Recomputes the extents from the controls (in unscrolled content), decides both bars and
// moves the unaligned controls by the change of position; aligned ones follow in AlignControls.
void TForm::ApplyScroll(int wantX, int wantY) {
    // Showing a bar or moving a control can change the client size and lead back here before this
    // call ends; the flag makes such a nested call return at once.
    if (!HandleAllocated() || m_updatingBars) return;
    m_updatingBars = true;
    int oldX = m_horz.m_position, oldY = m_vert.m_position;
    std::vector<scroll::ControlBox> boxes;
    for (TControl* c : m_controls) {
        if (!c->Visible()) continue;
        // Controls store scrolled coordinates, so the old position is added back: Left 20 at
        // scroll position 50 lies at 70 in the content.
        boxes.push_back({c->Left() + oldX, c->Top() + oldY, c->Width(), c->Height(),
                         layout::CountsForWidth(c->Align(), c->Anchors()),
                         layout::CountsForHeight(c->Align(), c->Anchors())});
    }
    int extW = m_autoScroll ? scroll::ExtentW(boxes) + (boxes.empty() ? 0 : m_horz.m_margin) : 0;
    int extH = m_autoScroll ? scroll::ExtentH(boxes) + (boxes.empty() ? 0 : m_vert.m_margin) : 0;
    RECT cr;
    GetClientRect(Handle(), &cr);
    LONG style = GetWindowLongA(Handle(), GWL_STYLE);
    int cxv = GetSystemMetrics(SM_CXVSCROLL), cyh = GetSystemMetrics(SM_CYHSCROLL);
    // The client rectangle leaves out bars now shown. Adding their thickness back gives the room
    // without bars, so the decision does not depend on the previous one.
    int w0 = cr.right + ((style & WS_VSCROLL) ? cxv : 0);
    int h0 = cr.bottom + ((style & WS_HSCROLL) ? cyh : 0);
    // A minimized window has no useful client size; leaving here keeps the range and position for
    // when it is restored.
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
            // nMax is inclusive, so a range of 500 runs from 0 to 499. A hidden axis keeps the
            // zeros of the initialiser.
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
        // A move from position 0 to 30 gives dy 30, which takes a control from Top 100 to 70. The
        // loop walks a copy, so a change to m_controls during SetBounds cannot invalidate it.
        int dx = b.horz.pos - oldX, dy = b.vert.pos - oldY;
        if (dx || dy)
            for (TControl* c : std::vector<TControl*>(m_controls))
                if (c->Align() == alNone) c->SetBounds(c->Left() - dx, c->Top() - dy, c->Width(), c->Height());
    } catch (...) {
        // Left set, the flag would turn every later call into a no-op.
        m_updatingBars = false;
        throw;
    }
    m_updatingBars = false;
}

// Realign is needed because ApplyScroll moves only alNone controls.
void TForm::ScrollTo(int x, int y) {
    ApplyScroll(x, y);
    Realign();
}

// Turns a scroll bar code into a wanted position without checking limits; SB_BOTTOM even asks for
// the whole range. The clamping happens in ApplyScroll.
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
        // The scroll message carries just 16 bits of thumb position; GetScrollInfo returns the
        // full 32-bit value.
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
    layout::Area a = layout::ScrolledArea(cr.right, cr.bottom, m_horz.m_position, m_vert.m_position,
                                          m_horz.m_range, m_vert.m_range);
    return RECT{a.left, a.top, a.right, a.bottom};
}

// The bars come first, because they can change the client size and the positions that AlignArea
// reads. The area passed in is ignored for that reason.
void TForm::AlignControls(RECT) {
    UpdateScrollBars();
    TWinControl::AlignControls(AlignArea());
}
