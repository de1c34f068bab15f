/*
 * Carries out player commands by filling the parameter block of an MCI command and sending it
 * through one helper. Open yields the device id that the later commands take. Results are MCI
 * error codes, with 0 for success, and ErrorText turns a code into a message. Commands sent with
 * MCI_NOTIFY return once started and report their end to the callback window, so that window has
 * to be set before them.
 */
#include "win/MciDevice.h"

#include <mmsystem.h>

#include "win/SystemLibrary.h"

// Modes and capabilities come back from the system as plain numbers and are handed on unconverted,
// so the constants in core must equal those of mmsystem.h; a difference stops the build.
static_assert(mci::kModeStop == MCI_MODE_STOP && mci::kModePlay == MCI_MODE_PLAY &&
              mci::kModePause == MCI_MODE_PAUSE && mci::kModeNotReady == MCI_MODE_NOT_READY &&
              mci::kModeRecord == MCI_MODE_RECORD && mci::kModeSeek == MCI_MODE_SEEK &&
              mci::kModeOpen == MCI_MODE_OPEN);
static_assert(mci::kFormatTmsf == MCI_FORMAT_TMSF);
static_assert(mci::kDevTypeVcr == MCI_DEVTYPE_VCR && mci::kDevTypeOverlay == MCI_DEVTYPE_OVERLAY &&
              mci::kDevTypeAnimation == MCI_DEVTYPE_ANIMATION &&
              mci::kDevTypeDigitalVideo == MCI_DEVTYPE_DIGITAL_VIDEO &&
              mci::kDevTypeWaveAudio == MCI_DEVTYPE_WAVEFORM_AUDIO);
// The track sits in the low byte, so track 3 at 0:00 frame 0 is simply 3.
static_assert(mci::MakeTmsf(3) == MCI_MAKE_TMSF(3, 0, 0, 0));

namespace {
uint32_t Send(uint32_t id, UINT command, DWORD flags, void* parms) {
    return static_cast<uint32_t>(
        syslib::mciSendCommandA(id, command, flags, reinterpret_cast<DWORD_PTR>(parms)));
}
}  // namespace

// The device type is left to the system (no MCI_OPEN_TYPE), which picks it from the file.
uint32_t TMciDevice::Open(const std::string& element, bool shareable, uint32_t& deviceId) {
    MCI_OPEN_PARMSA parms{};
    parms.lpstrDeviceType = "";
    parms.lpstrElementName = element.c_str();
    parms.lpstrAlias = nullptr;
    DWORD flags = MCI_WAIT | MCI_OPEN_ELEMENT;
    if (shareable) flags |= MCI_OPEN_SHAREABLE;
    // Id 0, because there is no device yet. On failure deviceId is left as the caller had it.
    uint32_t result = Send(0, MCI_OPEN, flags, &parms);
    if (result == 0) deviceId = parms.wDeviceID;
    return result;
}

// For commands whose parameter block holds nothing but the callback. The callback is filled in
// every time, but the system uses it only when flags contain MCI_NOTIFY.
uint32_t TMciDevice::Generic(uint32_t deviceId, UINT command, DWORD flags) {
    MCI_GENERIC_PARMS parms{};
    parms.dwCallback = reinterpret_cast<DWORD_PTR>(m_callback);
    return Send(deviceId, command, flags, &parms);
}

uint32_t TMciDevice::Close(uint32_t deviceId) { return Generic(deviceId, MCI_CLOSE, MCI_WAIT); }

// Without MCI_FROM and MCI_TO it plays from the current position to the end. A result of 0 means
// that playing has started, not that it has finished.
uint32_t TMciDevice::Play(uint32_t deviceId) {
    MCI_PLAY_PARMS parms{};
    parms.dwCallback = reinterpret_cast<DWORD_PTR>(m_callback);
    return Send(deviceId, MCI_PLAY, MCI_NOTIFY, &parms);
}

uint32_t TMciDevice::Record(uint32_t deviceId) {
    MCI_RECORD_PARMS parms{};
    parms.dwCallback = reinterpret_cast<DWORD_PTR>(m_callback);
    return Send(deviceId, MCI_RECORD, MCI_NOTIFY, &parms);
}

uint32_t TMciDevice::Pause(uint32_t deviceId) { return Generic(deviceId, MCI_PAUSE, MCI_WAIT); }

uint32_t TMciDevice::Resume(uint32_t deviceId) {
    return Generic(deviceId, MCI_RESUME, MCI_NOTIFY);
}

uint32_t TMciDevice::Stop(uint32_t deviceId) { return Generic(deviceId, MCI_STOP, MCI_WAIT); }

// The system reads dwTo only with MCI_TO, and takes it in the device's current time format.
uint32_t TMciDevice::Seek(uint32_t deviceId, MciSeek where, uint32_t to) {
    MCI_SEEK_PARMS parms{};
    DWORD flags = MCI_WAIT;
    switch (where) {
    case MciSeek::ToStart: flags |= MCI_SEEK_TO_START; break;
    case MciSeek::ToEnd: flags |= MCI_SEEK_TO_END; break;
    case MciSeek::To:
        flags |= MCI_TO;
        parms.dwTo = to;
        break;
    }
    return Send(deviceId, MCI_SEEK, flags, &parms);
}

uint32_t TMciDevice::Step(uint32_t deviceId, int32_t frames) {
    MCI_ANIM_STEP_PARMS parms{};
    DWORD flags = MCI_WAIT | MCI_ANIM_STEP_FRAMES;
    if (frames < 0) flags |= MCI_ANIM_STEP_REVERSE;
    // The direction travels as a flag and the count as a magnitude: -5 becomes 5 with
    // MCI_ANIM_STEP_REVERSE. Negating in 64 bits keeps the lowest int32_t value from overflowing.
    parms.dwFrames = static_cast<DWORD>(frames < 0 ? -static_cast<int64_t>(frames) : frames);
    return Send(deviceId, MCI_STEP, flags, &parms);
}

uint32_t TMciDevice::SetDoorOpen(uint32_t deviceId) {
    MCI_SET_PARMS parms{};
    return Send(deviceId, MCI_SET, MCI_WAIT | MCI_SET_DOOR_OPEN, &parms);
}

uint32_t TMciDevice::Status(uint32_t deviceId, MciStatusItem item, uint32_t& value) {
    // Indexed by the value of MciStatusItem, so a new item must be added at the same place in
    // both.
    static const DWORD items[] = {MCI_STATUS_MODE, MCI_STATUS_LENGTH,
                                  MCI_STATUS_POSITION, MCI_STATUS_TIME_FORMAT,
                                  MCI_STATUS_NUMBER_OF_TRACKS, MCI_STATUS_CURRENT_TRACK};
    MCI_STATUS_PARMS parms{};
    parms.dwItem = items[static_cast<int>(item)];
    uint32_t result = Send(deviceId, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &parms);
    // A failed query gives 0, never a leftover value; the caller needs the result to tell that
    // from a real 0.
    value = result == 0 ? static_cast<uint32_t>(parms.dwReturn) : 0;
    return result;
}

uint32_t TMciDevice::GetDevCaps(uint32_t deviceId, MciCapability cap, uint32_t& value) {
    // Follows the order of MciCapability in the same way.
    static const DWORD items[] = {MCI_GETDEVCAPS_CAN_PLAY, MCI_GETDEVCAPS_CAN_RECORD,
                                  MCI_GETDEVCAPS_CAN_EJECT, MCI_GETDEVCAPS_HAS_VIDEO,
                                  MCI_GETDEVCAPS_DEVICE_TYPE};
    MCI_GETDEVCAPS_PARMS parms{};
    parms.dwItem = items[static_cast<int>(cap)];
    uint32_t result = Send(deviceId, MCI_GETDEVCAPS, MCI_WAIT | MCI_GETDEVCAPS_ITEM, &parms);
    value = result == 0 ? static_cast<uint32_t>(parms.dwReturn) : 0;
    return result;
}

std::string TMciDevice::ErrorText(uint32_t code) {
    char text[256] = "";
    // Falls back to a fixed text when the system does not know the code or has an empty message
    // for it.
    if (!syslib::mciGetErrorStringA(code, text, sizeof text) || text[0] == '\0') return kUnknownErrorCode;
    return text;
}
