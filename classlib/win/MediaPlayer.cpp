#include "win/MediaPlayer.h"

#include <windowsx.h>

#include "core/ClassRegistry.h"
#include "core/Exceptions.h"
#include "core/PlayerGlyphs.h"
#include "core/PlayerLayout.h"
#include "core/Strings.h"

static TRegisterClass<TMediaPlayer> registerMediaPlayer("TMediaPlayer");

namespace {
// In TMPBtnType order.
const char* const kButtonNames[kPlayerButtonCount] = {"btPlay", "btPause", "btStop",
                                                      "btNext", "btPrev", "btStep",
                                                      "btBack", "btRecord", "btEject"};

TButtonSet ButtonSetFrom(const TValue& value) {
    TButtonSet set;
    for (const std::string& ident : value.AsSet()) {
        bool known = false;
        for (int i = 0; i < kPlayerButtonCount; ++i)
            if (SameText(ident, kButtonNames[i])) {
                set.Include(static_cast<TMPBtnType>(i));
                known = true;
            }
        if (!known) throw EPropertyError("Invalid property value");
    }
    return set;
}

void FillSolid(HDC dc, const RECT& r, COLORREF color) {
    SetBkColor(dc, color);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}
}  // namespace

TMediaPlayer::TMediaPlayer(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 253, 30);
    m_logic.OnChange = [this] { Invalidate(); };
}

TMediaPlayer::~TMediaPlayer() {
    m_logic.OnChange = nullptr;
}

void TMediaPlayer::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.className = "TMediaPlayer";
}

void TMediaPlayer::SetVisibleButtons(TButtonSet s) {
    m_logic.SetVisibleButtons(s);
    SetBounds(m_left, m_top, m_width, m_height);  // the width follows the number of buttons
}

// The width is trimmed so that every visible button has the same width with shared frames.
void TMediaPlayer::SetBounds(int left, int top, int width, int height) {
    int visible = static_cast<int>(m_logic.VisibleList().size());
    TBarSize size = TrimBarSize(width, height, visible);
    TWinControl::SetBounds(left, top, size.width, size.height);
}

bool TMediaPlayer::SetProperty(std::string_view name, const TValue& value) {
    if (SameText(name, "FileName")) SetFileName(value.AsString());
    else if (SameText(name, "AutoOpen")) SetAutoOpen(value.AsBool());
    else if (SameText(name, "AutoEnable")) SetAutoEnable(value.AsBool());
    else if (SameText(name, "AutoRewind")) SetAutoRewind(value.AsBool());
    else if (SameText(name, "Shareable")) SetShareable(value.AsBool());
    else if (SameText(name, "VisibleButtons")) SetVisibleButtons(ButtonSetFrom(value));
    else if (SameText(name, "EnabledButtons")) SetEnabledButtons(ButtonSetFrom(value));
    else if (SameText(name, "ColoredButtons")) SetColoredButtons(ButtonSetFrom(value));
    else if (SameText(name, "DeviceType")) {
        if (!SameText(value.AsIdent(), "dtAutoSelect")) throw EPropertyError("Invalid property value");
    } else return TWinControl::SetProperty(name, value);
    return true;
}

void TMediaPlayer::Loaded() {
    TWinControl::Loaded();
    if (m_autoOpen && !FileName().empty()) Open();
}

void TMediaPlayer::Prepare() { m_device.SetCallbackWindow(Handle()); }

void TMediaPlayer::Open() {
    Prepare();
    m_logic.Open();
}
void TMediaPlayer::Close() { m_logic.Close(); }
void TMediaPlayer::Play() {
    Prepare();
    m_logic.Play();
}
void TMediaPlayer::Pause() {
    Prepare();
    m_logic.Pause();
}
void TMediaPlayer::Resume() {
    Prepare();
    m_logic.Resume();
}
void TMediaPlayer::Stop() { m_logic.Stop(); }
void TMediaPlayer::Next() {
    Prepare();
    m_logic.Next();
}
void TMediaPlayer::Previous() {
    Prepare();
    m_logic.Previous();
}
void TMediaPlayer::Step() { m_logic.Step(); }
void TMediaPlayer::Back() { m_logic.Back(); }
void TMediaPlayer::StartRecording() {
    Prepare();
    m_logic.StartRecording();
}
void TMediaPlayer::Eject() { m_logic.Eject(); }

int TMediaPlayer::ButtonAtPoint(LPARAM lp) const {
    return ButtonAt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), m_width, m_height,
                    static_cast<int>(m_logic.VisibleList().size()));
}

LRESULT TMediaPlayer::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (m_logic.MouseDown(ButtonAtPoint(lp))) {
            SetCapture(Handle());
            if (CanFocus() && !Focused()) SetFocus();
        }
        return 0;
    case WM_MOUSEMOVE:
        m_logic.MouseMove(ButtonAtPoint(lp));
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == Handle()) ReleaseCapture();
        Prepare();
        m_logic.MouseUp(ButtonAtPoint(lp));
        return 0;
    case WM_CAPTURECHANGED:
        m_logic.MouseMove(-1);  // lost the mouse: nothing stays sunk
        break;
    case WM_KEYDOWN:
        switch (wp) {
        case VK_LEFT: m_logic.KeyDown(TPlayerKey::Left); return 0;
        case VK_RIGHT: m_logic.KeyDown(TPlayerKey::Right); return 0;
        case VK_SPACE:
            Prepare();
            m_logic.KeyDown(TPlayerKey::Space);
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Invalidate();  // focus rectangle
        break;
    case MM_MCINOTIFY:
        m_logic.Notify();
        return 0;
    case kPlayerProbeMessage:
        switch (wp) {
        case 0: {
            TButtonSet shown;
            for (int b = 0; b < kPlayerButtonCount; ++b)
                if (m_logic.IsUsable(static_cast<TMPBtnType>(b)))
                    shown.Include(static_cast<TMPBtnType>(b));
            return static_cast<LRESULT>(shown.Bits());
        }
        case 1: return m_logic.FocusedButton();
        case 2: return m_logic.DeviceOpen() ? 1 : 0;
        case 3: return m_logic.SunkButton();
        case 4: return m_logic.DeviceOpen() ? m_logic.Mode() : -1;
        }
        return 0;
    }
    return TWinControl::WndProc(msg, wp, lp);
}

void TMediaPlayer::PaintContent(HDC dc, const RECT&) {
    std::vector<TMPBtnType> visible = m_logic.VisibleList();
    RECT client{0, 0, m_width, m_height};
    FillSolid(dc, client, GetSysColor(COLOR_BTNFACE));
    for (int i = 0; i < static_cast<int>(visible.size()); ++i) DrawButton(dc, i, visible[i]);
}

// A raised face inside a one-pixel frame shared with the neighbours; sunk while held down.
void TMediaPlayer::DrawButton(HDC dc, int index, TMPBtnType button) {
    int count = static_cast<int>(m_logic.VisibleList().size());
    TBarRect b = ButtonRect(index, m_width, m_height, count);
    RECT r{b.left, b.top, b.right, b.bottom};
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    COLORREF face = GetSysColor(COLOR_BTNFACE);

    FillSolid(dc, {r.left, r.top, r.right, r.top + 1}, frame);
    FillSolid(dc, {r.left, r.bottom - 1, r.right, r.bottom}, frame);
    FillSolid(dc, {r.left, r.top, r.left + 1, r.bottom}, frame);
    FillSolid(dc, {r.right - 1, r.top, r.right, r.bottom}, frame);
    RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    FillSolid(dc, in, face);
    bool sunk = m_logic.SunkButton() == button;
    if (sunk) {
        FillSolid(dc, {in.left, in.top, in.right, in.top + 1}, shadow);
        FillSolid(dc, {in.left, in.top, in.left + 1, in.bottom}, shadow);
    } else {
        FillSolid(dc, {in.left, in.top, in.right - 1, in.top + 1}, light);
        FillSolid(dc, {in.left, in.top, in.left + 1, in.bottom - 1}, light);
        FillSolid(dc, {in.left, in.bottom - 1, in.right, in.bottom}, shadow);
        FillSolid(dc, {in.right - 1, in.top, in.right, in.bottom}, shadow);
    }

    const TPlayerGlyph& g = PlayerGlyph(button);
    int gx = r.left + (r.right - r.left - g.width) / 2 + (sunk ? 1 : 0);
    int gy = r.top + (r.bottom - r.top - g.height) / 2 + (sunk ? 1 : 0);
    bool usable = m_logic.IsUsable(button);
    COLORREF ink = m_logic.ColoredButtons().Contains(button) ? RGB(g.red, g.green, g.blue)
                                                             : GetSysColor(COLOR_BTNTEXT);
    for (int pass = usable ? 1 : 0; pass < 2; ++pass) {
        // greyed: embossed, highlight one pixel down-right under the shadow-coloured glyph
        int off = pass == 0 ? 1 : 0;
        COLORREF c = !usable ? (pass == 0 ? light : shadow) : ink;
        // one fill per run of set pixels in a row, not one call per pixel
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width;) {
                if (!g.At(x, y)) {
                    ++x;
                    continue;
                }
                int end = x + 1;
                while (end < g.width && g.At(end, y)) ++end;
                FillSolid(dc, {gx + x + off, gy + y + off, gx + end + off, gy + y + 1 + off}, c);
                x = end;
            }
    }

    if (Focused() && m_logic.FocusedButton() == button) {
        RECT f{in.left + 2, in.top + 2, in.right - 2, in.bottom - 2};
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(dc, face);
        DrawFocusRect(dc, &f);
    }
}
