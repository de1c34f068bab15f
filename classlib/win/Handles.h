// Owned and borrowed GDI handles and scope guards. Owned types delete their handle and cannot
// be copied; a borrowed handle (from WM_GETFONT, GetStockObject) is a plain HFONT.
#pragma once

#include <windows.h>

#include <utility>

// Holds at most one GDI object and deletes it on destruction, on Reset and when another is moved
// in. The object must not be selected into a DC at that time, or DeleteObject fails.
template <class H>
class OwnedGdi {
public:
    OwnedGdi() = default;
    explicit OwnedGdi(H h) : m_h(h) {}
    ~OwnedGdi() { Reset(); }
    OwnedGdi(const OwnedGdi&) = delete;
    OwnedGdi& operator=(const OwnedGdi&) = delete;
    // Empties the source, so the two destructors do not delete the same object.
    OwnedGdi(OwnedGdi&& o) noexcept : m_h(std::exchange(o.m_h, nullptr)) {}
    OwnedGdi& operator=(OwnedGdi&& o) noexcept {
        // Without this test, a self-move would delete the handle and end up empty.
        if (this != &o) {
            Reset();
            m_h = std::exchange(o.m_h, nullptr);
        }
        return *this;
    }
    H Get() const { return m_h; }
    explicit operator bool() const { return m_h != nullptr; }
    // Takes ownership of h. The held object is deleted first, so h must not be that same handle.
    void Reset(H h = nullptr) {
        if (m_h) DeleteObject(m_h);
        m_h = h;
    }

private:
    H m_h = nullptr;
};
using OwnedFont = OwnedGdi<HFONT>;
using OwnedBrush = OwnedGdi<HBRUSH>;
using OwnedBitmap = OwnedGdi<HBITMAP>;
using OwnedPen = OwnedGdi<HPEN>;

// GetDC/ReleaseDC.
class WindowDC {
public:
    // A null window gives the DC of the whole screen, as TFont::TextHeight uses.
    explicit WindowDC(HWND hwnd) : m_hwnd(hwnd), m_dc(GetDC(hwnd)) {}
    ~WindowDC() {
        if (m_dc) ReleaseDC(m_hwnd, m_dc);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HWND m_hwnd;
    HDC m_dc;
};

// BeginPaint/EndPaint.
class PaintDC {
public:
    // BeginPaint also validates the update region, so use this just while answering WM_PAINT; the
    // destructor supplies the matching EndPaint.
    explicit PaintDC(HWND hwnd) : m_hwnd(hwnd) { m_dc = BeginPaint(hwnd, &m_ps); }
    ~PaintDC() { EndPaint(m_hwnd, &m_ps); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    HDC Get() const { return m_dc; }
    const RECT& Area() const { return m_ps.rcPaint; }

private:
    HWND m_hwnd;
    PAINTSTRUCT m_ps{};
    HDC m_dc = nullptr;
};

// SelectObject for the guard's lifetime.
class SelectGuard {
public:
    // Must end before the DC does. SelectObject returns null on failure, and then there is nothing
    // to put back.
    SelectGuard(HDC dc, HGDIOBJ obj) : m_dc(dc), m_old(SelectObject(dc, obj)) {}
    ~SelectGuard() {
        if (m_old) SelectObject(m_dc, m_old);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};
