#pragma once
// What the media player control and its device share: the bar's buttons and their sets, the
// device's modes, and the multimedia commands (IMciDevice) with the values the system reports.

#include <cstdint>
#include <initializer_list>
#include <string>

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
