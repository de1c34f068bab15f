#pragma once
// The system's multimedia interface behind IMciDevice. Play, Record and Resume notify the
// callback window (MM_MCINOTIFY) when they finish; every other command waits for the device.
#include <windows.h>

#include "core/PlayerLogic.h"

class TMciDevice : public IMciDevice {
public:
    void SetCallbackWindow(HWND window) { m_callback = window; }

    uint32_t Open(const std::string& element, bool shareable, uint32_t& deviceId) override;
    uint32_t Close(uint32_t deviceId) override;
    uint32_t Play(uint32_t deviceId) override;
    uint32_t Record(uint32_t deviceId) override;
    uint32_t Pause(uint32_t deviceId) override;
    uint32_t Resume(uint32_t deviceId) override;
    uint32_t Stop(uint32_t deviceId) override;
    uint32_t Seek(uint32_t deviceId, MciSeek where, uint32_t to) override;
    uint32_t Step(uint32_t deviceId, int32_t frames) override;
    uint32_t SetDoorOpen(uint32_t deviceId) override;
    uint32_t Status(uint32_t deviceId, MciStatusItem item, uint32_t& value) override;
    uint32_t GetDevCaps(uint32_t deviceId, MciCapability cap, uint32_t& value) override;
    std::string ErrorText(uint32_t code) override;

private:
    uint32_t Generic(uint32_t deviceId, UINT command, DWORD flags);
    HWND m_callback = nullptr;
};
