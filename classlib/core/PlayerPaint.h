#pragma once
// The player bar drawn into a pixel buffer, so that the control shows it with one blit: drawn
// with the window system's fills, the frames and glyph runs of nine buttons took some 360 calls.

#include <cstdint>
#include <vector>

#include "core/PlayerLogic.h"

// Colours as 0x00RRGGBB, the pixel layout of a 32-bit device-independent bitmap.
constexpr uint32_t BarPixel(unsigned red, unsigned green, unsigned blue) {
    return ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}

struct TBarPalette {
    uint32_t frame = 0;   // the one-pixel frame shared by neighbouring buttons
    uint32_t light = 0;   // raised bevel; the highlight under a greyed glyph
    uint32_t shadow = 0;  // bevel shadow; a greyed glyph
    uint32_t face = 0;    // button face
    uint32_t text = 0;    // glyph of a usable, uncoloured button
};

struct TBarButtonLook {
    TMPBtnType button = btPlay;
    bool sunk = false;     // held down: sunk bevel, glyph one pixel down and right
    bool usable = false;   // else greyed (embossed)
    bool colored = false;  // usable glyph in its own colour instead of the text colour
};

// Paints the whole bar, width x height pixels in rows from the top, one look per visible button
// in bar order. The focus mark is left to the caller (the window system draws it inverted).
void PaintPlayerBar(std::vector<uint32_t>& pixels, int width, int height, const std::vector<TBarButtonLook>& buttons,
                    const TBarPalette& palette);
