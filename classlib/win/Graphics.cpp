/*
 * Turns stored colours, character sets and styles into system values and keeps a font description
 * with a GDI font made on demand. The setters and Assign compare first and then go through
 * Changed, which drops the cached font and tells the listener. Handle builds the font again at the
 * next request, and TextHeight measures with it. An HFONT obtained from Handle therefore stays
 * valid only until the next change.
 */
#include "win/Graphics.h"

#include "core/ClassRegistry.h"
#include "core/Exceptions.h"

//--- colours

COLORREF ColorToRGB(TColor color) {
    // With the top bit set, the low byte is a system colour index: clBtnFace is 0x8000000F and
    // asks for index 15. Other values already have the COLORREF layout, with red in the low byte.
    if (color & kSysColorFlag) return GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color);
}

TColor ColorValue(const TValue& v) {
    if (v.GetKind() == TValue::Kind::Int) return static_cast<TColor>(v.AsInt());
    static const TIdentValue<TColor> kColors[] = {
        {"clBtnFace", clBtnFace},
        {"clWindow", clWindow},
        {"clWindowText", clWindowText},
        {"clHighlight", clHighlight},
        {"clHighlightText", clHighlightText},
        {"clBtnText", clBtnText},
        {"clBtnShadow", clBtnShadow},
        {"clBtnHighlight", clBtnHighlight},
        {"clGrayText", clGrayText},
        {"clBlack", clBlack},
        {"clWhite", clWhite},
    };
    return IdentValue(v, kColors);
}

int CharsetValue(const TValue& v) {
    if (v.GetKind() == TValue::Kind::Int) return static_cast<int>(v.AsInt());
    static const TIdentValue<int> kSets[] = {{"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                             {"ANSI_CHARSET", ANSI_CHARSET},
                                             {"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
                                             {"SYMBOL_CHARSET", SYMBOL_CHARSET},
                                             {"OEM_CHARSET", OEM_CHARSET}};
    return IdentValue(v, kSets);
}

unsigned FontStyleValue(const TValue& v) {
    static const TIdentValue<unsigned> kStyles[] = {
        {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}};
    return SetValue(v, kStyles);
}

//--- TFont

void TFont::SetHeight(int h) {
    // An equal value keeps the cached font and does not call OnChange.
    if (h != m_height) {
        m_height = h;
        Changed();
    }
}
void TFont::SetName(const std::string& n) {
    if (n != m_name) {
        m_name = n;
        Changed();
    }
}
void TFont::SetCharset(int c) {
    if (c != m_charset) {
        m_charset = c;
        Changed();
    }
}
void TFont::SetColor(TColor c) {
    if (c != m_color) {
        m_color = c;
        Changed();
    }
}
void TFont::SetStyle(unsigned s) {
    if (s != m_style) {
        m_style = s;
        Changed();
    }
}

bool TFont::SameAs(const TFont& o) const {
    return m_height == o.m_height && m_name == o.m_name && m_charset == o.m_charset && m_color == o.m_color &&
           m_style == o.m_style;
}

// Copies the five values and reports them as one change. OnChange and the handle stay with their
// own object.
void TFont::Assign(const TFont& o) {
    if (SameAs(o)) return;
    m_height = o.m_height;
    m_name = o.m_name;
    m_charset = o.m_charset;
    m_color = o.m_color;
    m_style = o.m_style;
    Changed();
}

void TFont::Changed() {
    // The old font goes before the listener runs, so a listener that calls Handle gets one with
    // the new values.
    m_handle.Reset();
    if (OnChange) OnChange();
}

HFONT TFont::Handle() {
    if (!m_handle) {
        // A negative height, such as the default -11, asks for the character height without
        // internal leading. The colour is not part of the font; it belongs to the device context
        // at drawing time.
        m_handle.Reset(CreateFontA(m_height, 0, 0, 0, (m_style & fsBold) ? FW_BOLD : FW_NORMAL,
                                   (m_style & fsItalic) != 0, (m_style & fsUnderline) != 0,
                                   (m_style & fsStrikeOut) != 0, static_cast<BYTE>(m_charset), OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, m_name.c_str()));
        // The handle stays empty after a failure, so the next call tries again.
        if (!m_handle) throw EOutOfResources("Out of system resources");
    }
    return m_handle.Get();
}

int TFont::TextHeight() {
    WindowDC dc(nullptr);
    // Declared after dc, so it is destroyed first and the font is deselected before the DC is
    // released.
    SelectGuard sel(dc.Get(), Handle());
    SIZE size{};
    GetTextExtentPoint32A(dc.Get(), "0", 1, &size);
    return size.cy;
}
