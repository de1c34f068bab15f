#pragma once
// Portable heart of the media player control: the device commands its bar sends, which
// buttons are usable, focus and mouse tracking. The Win32 control (classlib/win/MediaPlayer)
// owns one TPlayerLogic, feeds it mouse, key and notification events and paints from it.
// Multimedia commands go through IMciDevice so tests can run against a fake device.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/PlayerDevice.h"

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
