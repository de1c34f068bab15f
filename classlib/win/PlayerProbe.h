// The player bar's probe: a message the bar's window answers with what it shows, for the tests
// that look at the bar from inside the process and for wintool, which asks the running program
// from another one. One definition for both sides.
#pragma once

#include <windows.h>

constexpr UINT kPlayerProbeMessage = WM_USER + 0x501;

// What the probe asks for (its wParam).
enum TPlayerProbe : WPARAM {
    ppUsable = 0,  // bit mask of the buttons drawn usable (bit n is TMPBtnType n)
    ppFocus = 1,   // the focused button (TMPBtnType)
    ppOpen = 2,    // 1 while a device is open, else 0
    ppSunk = 3,    // the button drawn sunk, or -1
    ppMode = 4,    // the device's mode (TMPModes), or -1 with no device open
};
constexpr int kPlayerProbeCount = 5;
