// Colours and fonts of the controls: system colours by index, named colours of the stored
// descriptions, and TFont, which makes its system font on first use.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/Value.h"
#include "win/Handles.h"

using TColor = std::uint32_t;
constexpr TColor kSysColorFlag = 0x80000000u;
constexpr TColor clBtnFace = kSysColorFlag | COLOR_BTNFACE;
constexpr TColor clWindow = kSysColorFlag | COLOR_WINDOW;
constexpr TColor clWindowText = kSysColorFlag | COLOR_WINDOWTEXT;
constexpr TColor clHighlight = kSysColorFlag | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = kSysColorFlag | COLOR_HIGHLIGHTTEXT;
constexpr TColor clBtnText = kSysColorFlag | COLOR_BTNTEXT;
constexpr TColor clBtnShadow = kSysColorFlag | COLOR_BTNSHADOW;
constexpr TColor clBtnHighlight = kSysColorFlag | COLOR_BTNHIGHLIGHT;
constexpr TColor clGrayText = kSysColorFlag | COLOR_GRAYTEXT;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
COLORREF ColorToRGB(TColor color);
// A stored colour: a number, or a name ("clBtnFace"...) without regard to case.
TColor ColorValue(const TValue& v);

enum TFontStyle : unsigned { fsBold = 1,
                             fsItalic = 2,
                             fsUnderline = 4,
                             fsStrikeOut = 8 };

// Stored font values: a character set as a number or a name ("RUSSIAN_CHARSET"), styles as a set.
int CharsetValue(const TValue& v);
unsigned FontStyleValue(const TValue& v);

class TFont {
public:
    int Height() const { return m_height; }
    void SetHeight(int h);
    const std::string& Name() const { return m_name; }
    void SetName(const std::string& n);
    int Charset() const { return m_charset; }
    void SetCharset(int c);
    TColor Color() const { return m_color; }
    void SetColor(TColor c);
    unsigned Style() const { return m_style; }
    void SetStyle(unsigned s);
    void Assign(const TFont& other);
    bool SameAs(const TFont& other) const;
    // Creates the font on first use; reset whenever a value changes.
    HFONT Handle();
    // Height of "0" in this font (the line height used for layout and scaling).
    int TextHeight();
    std::function<void()> OnChange;

private:
    void Changed();
    int m_height = -11;
    std::string m_name = "MS Sans Serif";
    int m_charset = DEFAULT_CHARSET;
    TColor m_color = clWindowText;
    unsigned m_style = 0;
    OwnedFont m_handle;
};
