/*
 * Shows a bar of player buttons and passes mouse, keyboard and accessibility input to m_logic,
 * which holds the button and device state. Changes in that state come back through OnChange, which
 * repaints the bar and announces its new look. Commands that can end later first run Prepare, so
 * that MM_MCINOTIFY reaches this window and goes on to m_logic. Button positions here are indexes
 * into VisibleList, while messages and sets use TMPBtnType. Painting composes the bar in m_pixels,
 * copies it to the window and adds the focus rectangle.
 */
#include "win/MediaPlayer.h"

#include <windowsx.h>

#include "core/ClassRegistry.h"
#include "core/Exceptions.h"
#include "core/PlayerLayout.h"
#include "core/PlayerPaint.h"
#include "core/Strings.h"

// Registers the class during static initialisation, so that a stored description can create it by
// name.
static TRegisterClass<TMediaPlayer> registerMediaPlayer("TMediaPlayer");

namespace {
// wParam: the TMPBtnType to click, posted by the accessible default action
constexpr UINT kPressMessage = WM_USER + 0x502;

// In TMPBtnType order.
const char* const kButtonNames[kPlayerButtonCount] = {"btPlay", "btPause", "btStop",
                                                      "btNext", "btPrev", "btStep",
                                                      "btBack", "btRecord", "btEject"};

// Bit n stands for button type n: btNext, the fourth name, is bit 3, or 8.
TButtonSet ButtonSetValue(const TValue& value) {
    static const TIdentValue<unsigned> kButtons[] = {
        {kButtonNames[btPlay], 1u << btPlay},
        {kButtonNames[btPause], 1u << btPause},
        {kButtonNames[btStop], 1u << btStop},
        {kButtonNames[btNext], 1u << btNext},
        {kButtonNames[btPrev], 1u << btPrev},
        {kButtonNames[btStep], 1u << btStep},
        {kButtonNames[btBack], 1u << btBack},
        {kButtonNames[btRecord], 1u << btRecord},
        {kButtonNames[btEject], 1u << btEject},
    };
    return TButtonSet::FromBits(SetValue(value, kButtons));
}
}  // namespace

TMediaPlayer::TMediaPlayer(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 253, 30);
    m_logic.OnChange = [this] {
        Invalidate();
        Announce();
    };
}

TMediaPlayer::~TMediaPlayer() {
    // The callback captures this; clearing it keeps a change reported during teardown from
    // reaching a partly destroyed control.
    m_logic.OnChange = nullptr;
}

void TMediaPlayer::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.className = "TMediaPlayer";
}

void TMediaPlayer::CreateWnd() {
    TWinControl::CreateWnd();
    Announce();  // the look that later changes are told against
}

void TMediaPlayer::SetVisibleButtons(TButtonSet s) {
    m_logic.SetVisibleButtons(s);
    SetBounds(m_left, m_top, m_width, m_height);  // the width follows the number of buttons
}

// The width is trimmed so that every visible button has the same width with shared frames.
void TMediaPlayer::SetBounds(int left, int top, int width, int height) {
    // Every size change passes through here, so the trimmed size also holds for a width read from
    // a description. The count must be current, which is why SetVisibleButtons updates the logic
    // first.
    int visible = static_cast<int>(m_logic.VisibleList().size());
    TBarSize size = TrimBarSize(width, height, visible);
    TWinControl::SetBounds(left, top, size.width, size.height);
}

const TPropertyTable* TMediaPlayer::Properties() const {
    using P = TMediaPlayer;
    // Built on the first call and shared by all instances; it extends the table of TWinControl.
    static const TPropertyTable table =
        TPropertyTable::Of<P>(TWinControl::Properties())
            .Prop("FileName", &P::SetFileName)
            .Prop("AutoOpen", &P::SetAutoOpen)
            .Prop("AutoEnable", &P::SetAutoEnable)
            .Prop("AutoRewind", &P::SetAutoRewind)
            .Prop("Shareable", &P::SetShareable)
            .Custom("VisibleButtons", [](P& p, const TValue& v) { p.SetVisibleButtons(ButtonSetValue(v)); })
            .Custom("EnabledButtons", [](P& p, const TValue& v) { p.SetEnabledButtons(ButtonSetValue(v)); })
            .Custom("ColoredButtons", [](P& p, const TValue& v) { p.SetColoredButtons(ButtonSetValue(v)); })
            // the system picks the device from the file; naming a type is not supported
            .Custom("DeviceType", [](P&, const TValue& v) {
                if (!SameText(v.AsIdent(), "dtAutoSelect")) InvalidPropertyValue();
            });
    return &table;
}

// AutoOpen is acted on here and not in its setter, since FileName may be read after it.
void TMediaPlayer::Loaded() {
    TWinControl::Loaded();
    if (m_autoOpen && !FileName().empty()) Open();
}

// Needed before commands that may notify, among them the mouse release and the space key, which
// can trigger a button. Close, Stop, Step, Back and Eject go without it.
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

// The macros keep the sign. While the mouse is captured it can be left of or above the bar, and -5
// must not turn into 65531.
int TMediaPlayer::ButtonAtPoint(LPARAM lp) const {
    return ButtonAt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), m_width, m_height,
                    static_cast<int>(m_logic.VisibleList().size()));
}

acc::Tree TMediaPlayer::AccessibleTree() {
    return acc::PlayerBarTree(m_logic, m_width, m_height, Focused());
}

// Posts the click so that the accessibility call returns before the command runs. The message
// carries the button type, because an index could mean another button if the visible set changes
// meanwhile. An index out of range is ignored.
void TMediaPlayer::AccessibleDefaultAction(int index) {
    const std::vector<TMPBtnType> visible = m_logic.VisibleList();
    if (index >= 0 && index < static_cast<int>(visible.size()))
        PostMessageA(Handle(), kPressMessage, visible[index], 0);
}

// Without a window there is nobody to tell; CreateWnd announces the state reached by then.
void TMediaPlayer::Announce() {
    if (HandleAllocated()) m_accessible.Announce(AccessibleTree());
}

LRESULT TMediaPlayer::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Capture brings the release here even when it happens outside the bar. A double click
        // counts as another press, so fast clicking loses none.
        if (m_logic.MouseDown(ButtonAtPoint(lp))) {
            SetCapture(Handle());
            if (CanFocus() && !Focused()) SetFocus();
        }
        return 0;
    case kPressMessage: {
        // a click without the mouse: down and up on the same button
        const std::vector<TMPBtnType> visible = m_logic.VisibleList();
        for (int i = 0; i < static_cast<int>(visible.size()); ++i)
            if (visible[i] == static_cast<TMPBtnType>(wp) && m_logic.MouseDown(i)) {
                if (CanFocus() && !Focused()) SetFocus();
                Prepare();
                m_logic.MouseUp(i);
            }
        return 0;
    }
    case WM_GETOBJECT: {
        bool handled = false;
        const LRESULT r = m_accessible.Answer(wp, lp, handled);
        if (handled) return r;
        break;
    }
    case WM_DESTROY:
        // Done while the window still exists, before the base class handles its destruction.
        m_accessible.Disconnect();
        break;
    case WM_MOUSEMOVE:
        m_logic.MouseMove(ButtonAtPoint(lp));
        return 0;
    case WM_LBUTTONUP:
        // ReleaseCapture sends WM_CAPTURECHANGED at once, so MouseMove(-1) runs before the MouseUp
        // below.
        if (GetCapture() == Handle()) ReleaseCapture();
        Prepare();
        m_logic.MouseUp(ButtonAtPoint(lp));
        return 0;
    case WM_CAPTURECHANGED:
        m_logic.MouseMove(-1);  // lost the mouse: nothing stays sunk
        break;
    case WM_KEYDOWN:
        // Keys without a case here leave both switches and get the base class handling.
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
    case WM_KILLFOCUS: {
        Invalidate();  // focus rectangle
        // The base class goes first, so that the announced tree is built after it has handled the
        // focus change.
        const LRESULT r = TWinControl::WndProc(msg, wp, lp);
        Announce();  // the focused button gains or loses the focus with the bar
        return r;
    }
    case WM_ERASEBKGND:
        return 1;  // the paint covers the whole bar
    case MM_MCINOTIFY:
        m_logic.Notify();
        return 0;
    // Lets the state be read by message, with wParam choosing the value; an unknown choice gives
    // 0.
    case kPlayerProbeMessage:
        switch (wp) {
        case ppUsable: {
            // The answer is a bit mask: with only btPlay (0) and btStop (2) usable it is 1 + 4 =
            // 5.
            TButtonSet shown;
            for (int b = 0; b < kPlayerButtonCount; ++b)
                if (m_logic.IsUsable(static_cast<TMPBtnType>(b)))
                    shown.Include(static_cast<TMPBtnType>(b));
            return static_cast<LRESULT>(shown.Bits());
        }
        case ppFocus: return m_logic.FocusedButton();
        case ppOpen: return m_logic.DeviceOpen() ? 1 : 0;
        case ppSunk: return m_logic.SunkButton();
        // -1 marks a closed device, which has no mode to report.
        case ppMode: return m_logic.DeviceOpen() ? m_logic.Mode() : -1;
        }
        return 0;
    }
    return TWinControl::WndProc(msg, wp, lp);
}

void TMediaPlayer::PaintContent(HDC dc, const RECT&) {
    const std::vector<TMPBtnType> visible = m_logic.VisibleList();
    // One entry per visible button in the same order, so an index means the same button here, in
    // ButtonRect and in ButtonAt.
    std::vector<TBarButtonLook> looks;
    looks.reserve(visible.size());
    for (TMPBtnType b : visible)
        looks.push_back({b, m_logic.SunkButton() == b, m_logic.IsUsable(b), m_logic.ColoredButtons().Contains(b)});
    // A COLORREF has red in its low byte, a 32-bit DIB pixel has blue there, so the colour is
    // split and packed anew. Reading system colours at each paint picks up a changed scheme.
    const auto pixel = [](int index) {
        COLORREF c = GetSysColor(index);
        return BarPixel(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    TBarPalette palette;
    palette.frame = pixel(COLOR_WINDOWFRAME);
    palette.light = pixel(COLOR_BTNHIGHLIGHT);
    palette.shadow = pixel(COLOR_BTNSHADOW);
    palette.face = pixel(COLOR_BTNFACE);
    palette.text = pixel(COLOR_BTNTEXT);
    PaintPlayerBar(m_pixels, m_width, m_height, looks, palette);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = m_width;
    info.bmiHeader.biHeight = -m_height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    // Rows of 32-bit pixels need no padding, so m_pixels can be passed as one block of width times
    // height.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, m_width, m_height, 0, 0, 0, m_height, m_pixels.data(), &info, DIB_RGB_COLORS);

    // Drawn last, because the copied pixels cover the whole bar. A focused button that is not
    // visible gets no rectangle.
    if (Focused()) {
        const TMPBtnType focused = m_logic.FocusedButton();
        const int count = static_cast<int>(visible.size());
        for (int i = 0; i < count; ++i) {
            if (visible[i] != focused) continue;
            TBarRect b = ButtonRect(i, m_width, m_height, count);
            // Three pixels inside the button: edges 0 and 29 become 3 and 26.
            RECT f{b.left + 3, b.top + 3, b.right - 3, b.bottom - 3};
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            // DrawFocusRect combines by XOR, so it needs the fresh pixels beneath; a second call
            // on the same place would remove the rectangle.
            DrawFocusRect(dc, &f);
            break;
        }
    }
}
