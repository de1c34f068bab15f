// What a custom-drawn control shows a screen reader: the control answers WM_GETOBJECT for its
// client area with an IAccessible whose children are the simple elements of its acc::Tree
// (classlib/core/Accessibility), and raises the window system's events when they change.
// oleacc and the COM libraries load at the first request, so a program nobody asks pays nothing.
//
// A control derives from TAccessibleHost, owns a TAccessible and
//   - passes WM_GETOBJECT to Answer() (unhandled: on to the default),
//   - calls Disconnect() on WM_DESTROY, so that clients still holding the object get an error
//     instead of a control that is gone,
//   - raises events with Raise() or, for state and focus changes, Announce().
#pragma once

#include <windows.h>

#include "core/Accessibility.h"

class TAccessibleObject;

class TAccessibleHost {
public:
    virtual HWND AccessibleWindow() = 0;
    virtual acc::Tree AccessibleTree() = 0;  // as it is now, in client pixels
    // The default action of child `index`: post it, do not do it while a client waits.
    virtual void AccessibleDefaultAction(int index) { (void)index; }

protected:
    ~TAccessibleHost() = default;
};

class TAccessible {
public:
    explicit TAccessible(TAccessibleHost& host) : m_host(host) {}
    ~TAccessible();
    TAccessible(const TAccessible&) = delete;
    TAccessible& operator=(const TAccessible&) = delete;

    // WM_GETOBJECT. `handled` is false for other objects than the client area, and when the
    // system's accessibility libraries cannot be had.
    LRESULT Answer(WPARAM wp, LPARAM lp, bool& handled);
    void Disconnect();

    // Raises `event` for child `index` (acc::kNone: the control itself).
    static void Raise(HWND window, DWORD event, int index);
    // Raises a state change for each child whose state changed since the last call and a focus
    // event for a child that newly has the focus.
    void Announce(const acc::Tree& now);

private:
    TAccessibleHost& m_host;
    TAccessibleObject* m_object = nullptr;  // one reference held while the window lives
    bool m_marshalled = false;
    acc::Tree m_announced;
};
