// TMediaPlayer: the bar of nine owner-drawn buttons (Play, Pause, Stop, Next, Prev, Step, Back,
// Record, Eject) that drives one multimedia device. The logic lives in TPlayerLogic; this class
// paints it, feeds it mouse, keys and MM_MCINOTIFY, and closes the device when destroyed. A
// screen reader reads and presses its buttons through TAccessible.
#pragma once

#include <cstdint>
#include <vector>

#include "core/PlayerLogic.h"
#include "win/Accessible.h"
#include "win/WinControl.h"
#include "win/MciDevice.h"
#include "win/PlayerProbe.h"

enum TMPDeviceTypes { dtAutoSelect };

class TMediaPlayer : public TWinControl, private TAccessibleHost {
public:
    explicit TMediaPlayer(TComponent* owner);
    ~TMediaPlayer() override;
    const char* ClassName() const override { return "TMediaPlayer"; }

    const std::string& FileName() const { return m_logic.FileName(); }
    void SetFileName(std::string name) { m_logic.SetFileName(std::move(name)); }
    TMPDeviceTypes DeviceType() const { return dtAutoSelect; }
    bool AutoOpen() const { return m_autoOpen; }
    void SetAutoOpen(bool v) { m_autoOpen = v; }
    bool AutoEnable() const { return m_logic.AutoEnable(); }
    void SetAutoEnable(bool v) {
        m_logic.SetAutoEnable(v);
        Invalidate();
    }
    bool AutoRewind() const { return m_logic.AutoRewind(); }
    void SetAutoRewind(bool v) { m_logic.SetAutoRewind(v); }
    bool Shareable() const { return m_logic.Shareable(); }
    void SetShareable(bool v) { m_logic.SetShareable(v); }
    TButtonSet VisibleButtons() const { return m_logic.VisibleButtons(); }
    void SetVisibleButtons(TButtonSet s);
    TButtonSet EnabledButtons() const { return m_logic.EnabledButtons(); }
    void SetEnabledButtons(TButtonSet s) { m_logic.SetEnabledButtons(s); }
    TButtonSet ColoredButtons() const { return m_logic.ColoredButtons(); }
    void SetColoredButtons(TButtonSet s) { m_logic.SetColoredButtons(s); }

    uint32_t DeviceID() const { return m_logic.DeviceID(); }
    uint32_t Error() const { return m_logic.Error(); }
    TMPModes Mode() { return m_logic.Mode(); }
    const TPlayerLogic& Logic() const { return m_logic; }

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

    const TPropertyTable* Properties() const override;
    void SetBounds(int left, int top, int width, int height) override;
    void Loaded() override;
    UINT WantKeys() const override { return DLGC_WANTARROWS; }

    HWND AccessibleWindow() override { return Handle(); }
    acc::Tree AccessibleTree() override;
    void AccessibleDefaultAction(int index) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void PaintContent(HDC dc, const RECT& area) override;

private:
    void Prepare();  // notifications go to this control's window
    int ButtonAtPoint(LPARAM lp) const;
    void Announce();

    // Declared before the logic so the logic, which closes the device, goes first.
    TMciDevice m_device;
    TPlayerLogic m_logic{m_device};
    bool m_autoOpen = false;
    std::vector<uint32_t> m_pixels;  // the bar as last painted, kept for the next paint
    TAccessible m_accessible{*this};
};
