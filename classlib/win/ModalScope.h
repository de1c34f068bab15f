// ModalScope: the frame around a modal box or dialog of the library (the loop's error box, the
// open-file dialog, the password dialog).
//
// While it lives, the thread's other visible and enabled top-level windows are disabled (the
// system disables only a dialog's owner). When it ends they are enabled again, and the window
// that was active and the control that had the keyboard focus get them back: the system
// re-activates the owner while the program's windows are still disabled, and the focus is lost
// on the way.
#pragma once

#include <windows.h>

#include <vector>

class ModalScope {
public:
    // `keepEnabled`: the dialog's owner, left to the system.
    explicit ModalScope(HWND keepEnabled = nullptr);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    static BOOL CALLBACK Collect(HWND hwnd, LPARAM self) noexcept;

    HWND m_keep;
    HWND m_active;
    HWND m_focus;
    std::vector<HWND> m_disabled;
};
