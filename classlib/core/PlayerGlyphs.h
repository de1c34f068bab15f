#pragma once
// The bar's glyphs, drawn by the Win32 control from these masks: '#' is a glyph pixel.
// The coloured form paints the mask in the glyph's colour; the greyed form paints it embossed,
// once offset by one pixel in the highlight colour and then in the shadow colour.

#include "core/PlayerLogic.h"

struct TPlayerGlyph {
    int width;
    int height;
    const char* const* rows;  // height strings of width characters
    unsigned char red, green, blue;
    bool At(int x, int y) const { return rows[y][x] == '#'; }
};

inline constexpr int kMaxGlyphWidth = 21;
inline constexpr int kMaxGlyphHeight = 16;

const TPlayerGlyph& PlayerGlyph(TMPBtnType button);
