/*
 * Turns clicks, keys and notifications into device commands and tracks which buttons may be used
 * next. A press goes through DoButton, where Action sends the commands and names the outcome, and
 * ApplyAfter then adjusts m_usable. Keep stores a command's result in m_error, while Query reports
 * a failed status request as 0 and leaves m_error alone. Open has to succeed first, since it sets
 * the device id, the capabilities and the step size that later commands rely on.
 */
#include "core/PlayerLogic.h"

#include "core/Exceptions.h"

TPlayerLogic::~TPlayerLogic() {
    // results ignored: nothing can be done about them now
    if (m_open) m_mci.Close(m_deviceId);
    for (uint32_t id : m_unclosed) m_mci.Close(id);
}

void TPlayerLogic::SetVisibleButtons(TButtonSet s) {
    m_visible = s;
    // Focus must sit on a visible button, so hiding the focused one moves it to the first that
    // remains. With none visible it stays where it was, and KeyDown then refuses keys.
    if (!m_visible.Contains(m_focused)) {
        std::vector<TMPBtnType> v = VisibleList();
        if (!v.empty()) m_focused = v.front();
    }
    Changed();
}

bool TPlayerLogic::IsUsable(TMPBtnType b) const {
    if (!m_enabledButtons.Contains(b)) return false;
    // m_enabledButtons can veto a button in either case; m_usable counts only while auto-enable is
    // on.
    return !m_autoEnable || m_usable.Contains(b);
}

void TPlayerLogic::RequireDevice() const {
    if (!m_open) throw EMCIDeviceError(kNoDeviceOpen);
}

uint32_t TPlayerLogic::Query(MciStatusItem item) {
    uint32_t value = 0;
    // A failure looks the same as a real 0. Mode turns that 0 into mpNotReady.
    if (m_mci.Status(m_deviceId, item, value) != 0) return 0;
    return value;
}

// The old device is closed first; when that fails we keep holding it and still try the new
// file, which then takes its place.
void TPlayerLogic::Open() {
    // Close leaves m_open set when it fails, which is how the code below recognises a device that
    // is still held.
    if (m_open) Close();
    uint32_t id = 0;
    uint32_t result = Keep(m_mci.Open(m_fileName, m_shareable, id));
    // Thrown before the device fields change, so a device that could not be closed stays the
    // current one.
    if (result != 0) throw EMCIDeviceError(m_mci.ErrorText(result));
    // A device whose close failed is replaced, not forgotten: it is closed again at the end so
    // that it cannot go on sounding after the program.
    if (m_open) m_unclosed.push_back(m_deviceId);
    m_open = true;
    m_deviceId = id;
    // One press of Step or Back moves a tenth of the length: 500 gives 50.
    m_stepCount = Query(MciStatusItem::Length) / 10;

    // A capability that cannot be queried counts as absent.
    auto cap = [&](MciCapability c) {
        uint32_t v = 0;
        return m_mci.GetDevCaps(m_deviceId, c, v) == 0 ? v : 0u;
    };
    m_canPlay = cap(MciCapability::CanPlay) != 0;
    m_canRecord = cap(MciCapability::CanRecord) != 0;
    m_canEject = cap(MciCapability::CanEject) != 0;
    m_hasVideo = cap(MciCapability::HasVideo) != 0;
    uint32_t type = cap(MciCapability::DeviceType);
    m_canStep = type == mci::kDevTypeAnimation || type == mci::kDevTypeDigitalVideo ||
                type == mci::kDevTypeOverlay || type == mci::kDevTypeVcr;

    // The set is rebuilt for each device. Pause and Stop are left out until something plays; a
    // device already playing after the open gets them through ApplyAfter below.
    m_usable = {btNext, btPrev};
    if (m_canStep) {
        m_usable.Include(btStep);
        m_usable.Include(btBack);
    }
    if (m_canPlay) m_usable.Include(btPlay);
    if (m_canRecord) m_usable.Include(btRecord);
    if (m_canEject) m_usable.Include(btEject);
    if (Mode() == mpPlaying) ApplyAfter(After::Play);
    Changed();
}

void TPlayerLogic::Close() {
    if (!m_open) return;
    // A failed close changes nothing but m_error, so the id is kept and the close can be tried
    // again.
    if (Keep(m_mci.Close(m_deviceId)) != 0) return;
    m_open = false;
    m_deviceId = 0;
    m_usable = {};
    Changed();
}

TMPModes TPlayerLogic::Mode() {
    RequireDevice();
    switch (Query(MciStatusItem::Mode)) {
    case mci::kModeStop: return mpStopped;
    case mci::kModePlay: return mpPlaying;
    case mci::kModeRecord: return mpRecording;
    case mci::kModeSeek: return mpSeeking;
    case mci::kModePause: return mpPaused;
    case mci::kModeOpen: return mpOpen;
    default: return mpNotReady;
    }
}

void TPlayerLogic::RewindAtEnd() {
    if (!m_autoRewind) return;
    uint32_t pos = Query(MciStatusItem::Position);
    // At the end there is nothing left to play, so position 500 of 500 goes back to the start. The
    // callers send their own command next, whose result replaces this one in m_error.
    if (pos == Query(MciStatusItem::Length)) Keep(m_mci.Seek(m_deviceId, MciSeek::ToStart, 0));
}

void TPlayerLogic::Play() {
    RequireDevice();
    m_error = 0;
    RewindAtEnd();
    Keep(m_mci.Play(m_deviceId));
}

void TPlayerLogic::Pause() {
    RequireDevice();
    m_error = 0;
    // Works as a toggle. In any other mode no command is sent and m_error stays 0, which DoButton
    // takes as success.
    switch (Mode()) {
    case mpPlaying:
        Keep(m_mci.Pause(m_deviceId));
        break;
    case mpPaused:
        // some devices cannot resume; playing on from the paused position does the same
        if (Keep(m_mci.Resume(m_deviceId)) != 0) Keep(m_mci.Play(m_deviceId));
        break;
    default:
        break;
    }
}

void TPlayerLogic::Resume() {
    RequireDevice();
    m_error = 0;
    Keep(m_mci.Resume(m_deviceId));
}

void TPlayerLogic::Stop() {
    RequireDevice();
    m_error = 0;
    Keep(m_mci.Stop(m_deviceId));
}

bool TPlayerLogic::IsTrackFormat() {
    return Query(MciStatusItem::TimeFormat) == mci::kFormatTmsf;
}

// Track-counting devices move by tracks and keep playing if they were; returns whether the
// device was told to play on.
bool TPlayerLogic::SeekTrack(bool forward) {
    uint32_t track = Query(MciStatusItem::CurrentTrack);
    uint32_t target = track;
    if (forward) {
        // On the last track the target stays the same, so Next returns to the start of that track.
        if (track < Query(MciStatusItem::NumberOfTracks)) target = track + 1;
    } else {
        // Position 0x00050003 is track 3 at 0:05, so Prev restarts track 3; at 0x00000003 it goes
        // to track 2.
        uint32_t pos = Query(MciStatusItem::Position);
        // edge: within the first second of a track, Prev goes to the track before
        if (track > 1 && mci::TmsfMinute(pos) == 0 && mci::TmsfSecond(pos) == 0) target = track - 1;
    }
    // Asked before the seek, because afterwards the device may no longer report that it is
    // playing.
    bool playing = Mode() == mpPlaying;
    if (Keep(m_mci.Seek(m_deviceId, MciSeek::To, mci::MakeTmsf(target))) != 0 || !playing)
        return false;
    Keep(m_mci.Play(m_deviceId));
    return true;
}

bool TPlayerLogic::MoveToEdge(bool forward) {
    RequireDevice();
    m_error = 0;
    // The result tells Action whether the usable set should follow playing or stopping; a plain
    // seek to either end counts as stopping.
    if (IsTrackFormat()) return SeekTrack(forward);
    Keep(m_mci.Seek(m_deviceId, forward ? MciSeek::ToEnd : MciSeek::ToStart, 0));
    return false;
}

void TPlayerLogic::Next() { MoveToEdge(true); }

void TPlayerLogic::Previous() { MoveToEdge(false); }

void TPlayerLogic::Step() {
    RequireDevice();
    m_error = 0;
    if (!m_hasVideo) return;
    RewindAtEnd();
    Keep(m_mci.Step(m_deviceId, static_cast<int32_t>(m_stepCount)));
}

void TPlayerLogic::Back() {
    RequireDevice();
    m_error = 0;
    if (!m_hasVideo) return;
    // The cast comes before the minus sign, since negating the unsigned count would wrap round
    // instead of giving, say, -50.
    Keep(m_mci.Step(m_deviceId, -static_cast<int32_t>(m_stepCount)));
}

void TPlayerLogic::StartRecording() {
    RequireDevice();
    m_error = 0;
    Keep(m_mci.Record(m_deviceId));
}

void TPlayerLogic::Eject() {
    RequireDevice();
    m_error = 0;
    if (m_canEject) Keep(m_mci.SetDoorOpen(m_deviceId));
}

TPlayerLogic::After TPlayerLogic::Action(TMPBtnType b) {
    switch (b) {
    case btPlay: Play(); return After::Play;
    case btPause: Pause(); return After::PauseStyle;
    case btStop: Stop(); return After::Stop;
    case btNext: return MoveToEdge(true) ? After::Play : After::Stop;
    case btPrev: return MoveToEdge(false) ? After::Play : After::Stop;
    case btStep: Step(); return After::Stop;
    case btBack: Back(); return After::Stop;
    case btRecord: StartRecording(); return After::Play;
    case btEject: Eject(); return After::Stop;
    }
    return After::Nothing;
}

void TPlayerLogic::ApplyAfter(After a) {
    if (!m_autoEnable) return;
    switch (a) {
    case After::Play:
        m_usable.Include(btPause);
        m_usable.Include(btStop);
        m_usable.Exclude(btPlay);
        m_usable.Exclude(btRecord);
        break;
    case After::Stop:
        // Stopping also brings Play and Record back, hence the fall through. Pausing enters below
        // this point, so Pause and Stop stay usable for a paused device.
        m_usable.Exclude(btPause);
        m_usable.Exclude(btStop);
        [[fallthrough]];
    case After::PauseStyle:
        if (m_canPlay) m_usable.Include(btPlay);
        if (m_canRecord) m_usable.Include(btRecord);
        break;
    case After::Nothing:
        break;
    }
}

void TPlayerLogic::DoButton(TMPBtnType b, bool fromKeyboard) {
    // With no device open this throws, and neither the usable set nor the display is touched.
    After a = Action(b);
    if (fromKeyboard || (m_open && m_error == 0)) ApplyAfter(a);
    Changed();
}

void TPlayerLogic::Notify() {
    // Mode would throw without a device, so a late notification ends here. One that arrives while
    // the device is not stopped changes nothing either.
    if (!m_open) return;
    if (Mode() == mpStopped) {
        ApplyAfter(After::Stop);
        Changed();
    }
}

std::vector<TMPBtnType> TPlayerLogic::VisibleList() const {
    std::vector<TMPBtnType> v;
    // Bar order is the numeric order of TMPBtnType; the mouse methods take their indexes from this
    // list.
    for (int i = 0; i < kPlayerButtonCount; ++i)
        if (m_visible.Contains(static_cast<TMPBtnType>(i))) v.push_back(static_cast<TMPBtnType>(i));
    return v;
}

bool TPlayerLogic::KeyDown(TPlayerKey key) {
    std::vector<TMPBtnType> v = VisibleList();
    if (v.empty()) return false;
    size_t at = 0;
    while (at < v.size() && v[at] != m_focused) ++at;
    if (at == v.size()) at = 0;
    switch (key) {
    case TPlayerKey::Left:
        if (at > 0) {
            m_focused = v[at - 1];
            Changed();
        }
        // An arrow at either end of the bar moves nothing but still counts as handled.
        return true;
    case TPlayerKey::Right:
        if (at + 1 < v.size()) {
            m_focused = v[at + 1];
            Changed();
        }
        return true;
    case TPlayerKey::Space:
        // Only m_enabledButtons is asked here, so unlike a click, Space also reaches a button that
        // m_usable leaves out.
        if (m_enabledButtons.Contains(v[at])) DoButton(v[at], true);
        return true;
    }
    return false;
}

bool TPlayerLogic::MouseDown(int visibleIndex) {
    std::vector<TMPBtnType> v = VisibleList();
    if (visibleIndex < 0 || visibleIndex >= static_cast<int>(v.size())) return false;
    TMPBtnType b = v[visibleIndex];
    if (!IsUsable(b)) return false;
    // Remembers the button rather than its index; MouseMove and MouseUp compare against it until
    // the release.
    m_pressed = b;
    m_pressedOver = true;
    m_focused = b;
    Changed();
    return true;
}

void TPlayerLogic::MouseMove(int visibleIndex) {
    if (m_pressed < 0) return;
    std::vector<TMPBtnType> v = VisibleList();
    bool over = visibleIndex >= 0 && visibleIndex < static_cast<int>(v.size()) &&
                v[visibleIndex] == m_pressed;
    // Repaints only when the pointer crosses the held button's edge, not on every move.
    if (over != m_pressedOver) {
        m_pressedOver = over;
        Changed();
    }
}

void TPlayerLogic::MouseUp(int visibleIndex) {
    if (m_pressed < 0) return;
    // Brings m_pressedOver up to date for the release point, which may differ from the last move
    // seen.
    MouseMove(visibleIndex);
    TMPBtnType b = static_cast<TMPBtnType>(m_pressed);
    bool over = m_pressedOver;
    // The press is cleared before DoButton runs, because the action can throw and the button would
    // otherwise stay sunk.
    m_pressed = -1;
    m_pressedOver = false;
    Changed();
    if (over) DoButton(b, false);
}

// A held button is drawn raised while the pointer is off it.
int TPlayerLogic::SunkButton() const { return m_pressedOver ? m_pressed : -1; }
