#include "win/ModalScope.h"

namespace {
bool Usable(HWND hwnd) { return hwnd && IsWindow(hwnd) && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd); }
}  // namespace

ModalScope::ModalScope(HWND keepEnabled)
    : m_keep(keepEnabled), m_active(GetActiveWindow()), m_focus(GetFocus()) {
    m_disabled.reserve(8);
    EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(this));
    for (HWND w : m_disabled) EnableWindow(w, FALSE);
}

// Called by the system: nothing may unwind through it. A window that could not be recorded is
// simply left enabled.
BOOL CALLBACK ModalScope::Collect(HWND hwnd, LPARAM lp) noexcept {
    auto* self = reinterpret_cast<ModalScope*>(lp);
    if (hwnd == self->m_keep || !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return TRUE;
    try {
        self->m_disabled.push_back(hwnd);
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

ModalScope::~ModalScope() {
    for (HWND w : m_disabled)
        if (IsWindow(w)) EnableWindow(w, TRUE);
    if (Usable(m_active) && GetActiveWindow() != m_active) SetActiveWindow(m_active);
    if (Usable(m_focus) && GetFocus() != m_focus) SetFocus(m_focus);
}
