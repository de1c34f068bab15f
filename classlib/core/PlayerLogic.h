#pragma once
// Portable heart of the media player control: the device commands its bar sends, which
// buttons are usable, focus and mouse tracking. The Win32 control (classlib/win/MediaPlayer)
// owns one TPlayerLogic, feeds it mouse, key and notification events and paints from it.
// Multimedia commands go through IMciDevice so tests can run against a fake device.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum TMPBtnType { btPlay,
                  btPause,
                  btStop,
                  btNext,
                  btPrev,
                  btStep,
                  btBack,
                  btRecord,
                  btEject };
constexpr int kPlayerButtonCount = 9;

enum TMPModes { mpNotReady,
                mpStopped,
                mpPlaying,
                mpRecording,
                mpSeeking,
                mpPaused,
                mpOpen };

// A set of bar buttons; bit n stands for the button whose TMPBtnType value is n.
class TButtonSet {
public:
    constexpr TButtonSet() = default;
    constexpr TButtonSet(std::initializer_list<TMPBtnType> buttons) {
        for (TMPBtnType b : buttons) m_bits |= Bit(b);
    }
    static constexpr TButtonSet FromBits(uint32_t bits) {
        TButtonSet s;
        s.m_bits = static_cast<uint16_t>(bits & 0x1FF);
        return s;
    }
    static constexpr TButtonSet All() { return FromBits(0x1FF); }
    constexpr bool Contains(TMPBtnType b) const { return (m_bits & Bit(b)) != 0; }
    constexpr void Include(TMPBtnType b) { m_bits |= Bit(b); }
    constexpr void Exclude(TMPBtnType b) { m_bits &= static_cast<uint16_t>(~Bit(b)); }
    constexpr uint32_t Bits() const { return m_bits; }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr bool operator==(const TButtonSet&) const = default;

private:
    static constexpr uint16_t Bit(TMPBtnType b) { return static_cast<uint16_t>(1u << b); }
    uint16_t m_bits = 0;
};

// Values as the multimedia interface reports them (public constants of its documentation).
namespace mci {
constexpr uint32_t kModeNotReady = 524;
constexpr uint32_t kModeStop = 525;
constexpr uint32_t kModePlay = 526;
constexpr uint32_t kModeRecord = 527;
constexpr uint32_t kModeSeek = 528;
constexpr uint32_t kModePause = 529;
constexpr uint32_t kModeOpen = 530;
constexpr uint32_t kFormatTmsf = 10;
constexpr uint32_t kDevTypeVcr = 513;
constexpr uint32_t kDevTypeOverlay = 515;
constexpr uint32_t kDevTypeAnimation = 519;
constexpr uint32_t kDevTypeDigitalVideo = 520;
constexpr uint32_t kDevTypeWaveAudio = 522;

// Time-format "tracks, minutes, seconds, frames" packs one byte each, track lowest.
constexpr uint32_t TmsfTrack(uint32_t pos) { return pos & 0xFF; }
constexpr uint32_t TmsfMinute(uint32_t pos) { return (pos >> 8) & 0xFF; }
constexpr uint32_t TmsfSecond(uint32_t pos) { return (pos >> 16) & 0xFF; }
constexpr uint32_t MakeTmsf(uint32_t track) { return track & 0xFF; }
}  // namespace mci

enum class MciStatusItem { Mode,
                           Length,
                           Position,
                           TimeFormat,
                           NumberOfTracks,
                           CurrentTrack };
enum class MciCapability { CanPlay,
                           CanRecord,
                           CanEject,
                           HasVideo,
                           DeviceType };
enum class MciSeek { ToStart,
                     ToEnd,
                     To };

// The multimedia commands the control sends. Every call returns 0 or the system's error code.
// Play, Record and Resume ask for a completion notification to the control's window; all the
// others wait for the device.
class IMciDevice {
public:
    virtual ~IMciDevice() = default;
    // Opens a device on a file, the device type chosen by the system from the file.
    virtual uint32_t Open(const std::string& element, bool shareable, uint32_t& deviceId) = 0;
    virtual uint32_t Close(uint32_t deviceId) = 0;
    virtual uint32_t Play(uint32_t deviceId) = 0;
    virtual uint32_t Record(uint32_t deviceId) = 0;
    virtual uint32_t Pause(uint32_t deviceId) = 0;
    virtual uint32_t Resume(uint32_t deviceId) = 0;
    virtual uint32_t Stop(uint32_t deviceId) = 0;
    virtual uint32_t Seek(uint32_t deviceId, MciSeek where, uint32_t to) = 0;
    // frames < 0 steps backwards.
    virtual uint32_t Step(uint32_t deviceId, int32_t frames) = 0;
    virtual uint32_t SetDoorOpen(uint32_t deviceId) = 0;
    virtual uint32_t Status(uint32_t deviceId, MciStatusItem item, uint32_t& value) = 0;
    virtual uint32_t GetDevCaps(uint32_t deviceId, MciCapability cap, uint32_t& value) = 0;
    // The system's text for an error code, or "Unknown error code" when it has none.
    virtual std::string ErrorText(uint32_t code) = 0;
};

inline constexpr const char* kNoDeviceOpen = "No MCI device open";
inline constexpr const char* kUnknownErrorCode = "Unknown error code";

enum class TPlayerKey { Left,
                        Right,
                        Space };

class TPlayerLogic {
public:
    explicit TPlayerLogic(IMciDevice& mci) : m_mci(mci) {}
    ~TPlayerLogic();  // closes an open device, result ignored
    TPlayerLogic(const TPlayerLogic&) = delete;
    TPlayerLogic& operator=(const TPlayerLogic&) = delete;

    const std::string& FileName() const { return m_fileName; }
    void SetFileName(std::string name) { m_fileName = std::move(name); }
    bool AutoEnable() const { return m_autoEnable; }
    void SetAutoEnable(bool v) { m_autoEnable = v; }
    bool AutoRewind() const { return m_autoRewind; }
    void SetAutoRewind(bool v) { m_autoRewind = v; }
    bool Shareable() const { return m_shareable; }
    void SetShareable(bool v) { m_shareable = v; }
    TButtonSet VisibleButtons() const { return m_visible; }
    void SetVisibleButtons(TButtonSet s);
    TButtonSet EnabledButtons() const { return m_enabledButtons; }
    void SetEnabledButtons(TButtonSet s) {
        m_enabledButtons = s;
        Changed();
    }
    TButtonSet ColoredButtons() const { return m_colored; }
    void SetColoredButtons(TButtonSet s) {
        m_colored = s;
        Changed();
    }

    bool DeviceOpen() const { return m_open; }
    uint32_t DeviceID() const { return m_open ? m_deviceId : 0; }
    uint32_t Error() const { return m_error; }  // result of the last command sent
    uint32_t StepCount() const { return m_stepCount; }
    TButtonSet UsableSet() const { return m_usable; }
    // A button is drawn coloured and takes the mouse when this is true.
    bool IsUsable(TMPBtnType b) const;

    // Device operations. All but Open and Close raise EMCIDeviceError "No MCI device open"
    // when nothing is open; failures of the commands themselves are only recorded in Error().
    void Open();
    void Close();
    void Play();
    void Pause();
    void Resume();
    void Stop();
    void Next();
    void Previous();
    void Step();
    void Back();
    void StartRecording();
    void Eject();
    TMPModes Mode();

    // A button's action followed by the usable-set change; a click changes the set only when
    // the commands succeeded, a key press in any case.
    void DoButton(TMPBtnType b, bool fromKeyboard);
    // The device's completion notification has arrived.
    void Notify();

    // Visible buttons in bar order.
    std::vector<TMPBtnType> VisibleList() const;
    TMPBtnType FocusedButton() const { return m_focused; }
    // Returns true when the key was handled.
    bool KeyDown(TPlayerKey key);
    // Mouse over visible button index (-1 for none). MouseDown returns true when a button sank.
    bool MouseDown(int visibleIndex);
    void MouseMove(int visibleIndex);
    void MouseUp(int visibleIndex);
    // The button drawn sunk, or -1.
    int SunkButton() const;

    // Called whenever the bar needs repainting.
    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    void RequireDevice() const;
    uint32_t Query(MciStatusItem item);
    uint32_t Keep(uint32_t result) {
        m_error = result;
        return result;
    }
    bool SeekTrack(bool forward);
    bool MoveToEdge(bool forward);
    bool IsTrackFormat();
    void RewindAtEnd();
    enum class After { Play,
                       Stop,
                       PauseStyle,
                       Nothing };
    After Action(TMPBtnType b);
    void ApplyAfter(After a);

    IMciDevice& m_mci;
    std::string m_fileName;
    bool m_autoEnable = true;
    bool m_autoRewind = true;
    bool m_shareable = false;
    TButtonSet m_visible = TButtonSet::All();
    TButtonSet m_enabledButtons = TButtonSet::All();
    TButtonSet m_colored = TButtonSet::All();

    bool m_open = false;
    uint32_t m_deviceId = 0;
    uint32_t m_error = 0;
    uint32_t m_stepCount = 0;
    bool m_canPlay = false, m_canRecord = false, m_canEject = false, m_hasVideo = false,
         m_canStep = false;
    TButtonSet m_usable;
    std::vector<uint32_t> m_unclosed;  // replaced devices whose close failed

    TMPBtnType m_focused = btPlay;
    int m_pressed = -1;  // TMPBtnType of the button held down, or -1
    bool m_pressedOver = false;
};
