/*
 * Draws the bar as rectangle fills in which later ones cover earlier ones. PaintPlayerBar sizes
 * and clears the buffer, then gives each button its frame, face, bevel and glyph in that order.
 * Canvas keeps a reference to the caller's buffer together with its width and height, so the
 * buffer must not be resized while a Canvas is drawing on it.
 */
#include "core/PlayerPaint.h"

#include <algorithm>

#include "core/PlayerGlyphs.h"
#include "core/PlayerLayout.h"

namespace {

class Canvas {
public:
    Canvas(std::vector<uint32_t>& pixels, int width, int height) : m_pixels(pixels), m_width(width), m_height(height) {}

    // Right and bottom exclusive; clipped to the bar.
    void Fill(int left, int top, int right, int bottom, uint32_t color) {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, m_width);
        bottom = std::min(bottom, m_height);
        for (int y = top; y < bottom; ++y) {
            uint32_t* row = m_pixels.data() + static_cast<size_t>(y) * m_width;
            // A rectangle wholly outside the bar can end up with right below left after clipping;
            // the max turns that into an empty run.
            std::fill(row + left, row + std::max(left, right), color);
        }
    }

    // Each mask pixel goes through Fill, so a glyph larger than its button is still clipped at the
    // bar's edge.
    void Glyph(const TPlayerGlyph& g, int x0, int y0, uint32_t color) {
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.At(x, y)) Fill(x0 + x, y0 + y, x0 + x + 1, y0 + y + 1, color);
    }

private:
    std::vector<uint32_t>& m_pixels;
    int m_width, m_height;
};

}  // namespace

void PaintPlayerBar(std::vector<uint32_t>& pixels, int width, int height, const std::vector<TBarButtonLook>& buttons,
                    const TBarPalette& palette) {
    // A negative size would turn into a huge count in the cast to size_t; as 0 it gives an empty
    // buffer.
    width = std::max(width, 0);
    height = std::max(height, 0);
    pixels.assign(static_cast<size_t>(width) * height, palette.face);
    Canvas canvas(pixels, width, height);
    const int count = static_cast<int>(buttons.size());
    for (int i = 0; i < count; ++i) {
        const TBarButtonLook& look = buttons[i];
        // Neighbours overlap by one column, which both paint in the frame colour. Columns left
        // over by the division keep the face colour: nine buttons in width 254 end at 253.
        const TBarRect r = ButtonRect(i, width, height, count);
        canvas.Fill(r.left, r.top, r.right, r.top + 1, palette.frame);
        canvas.Fill(r.left, r.bottom - 1, r.right, r.bottom, palette.frame);
        canvas.Fill(r.left, r.top, r.left + 1, r.bottom, palette.frame);
        canvas.Fill(r.right - 1, r.top, r.right, r.bottom, palette.frame);
        const int left = r.left + 1, top = r.top + 1, right = r.right - 1, bottom = r.bottom - 1;
        canvas.Fill(left, top, right, bottom, palette.face);
        if (look.sunk) {
            canvas.Fill(left, top, right, top + 1, palette.shadow);
            canvas.Fill(left, top, left + 1, bottom, palette.shadow);
        } else {
            // The light edges stop one pixel short, leaving the top right and bottom left corners
            // to the shadow.
            canvas.Fill(left, top, right - 1, top + 1, palette.light);
            canvas.Fill(left, top, left + 1, bottom - 1, palette.light);
            canvas.Fill(left, bottom - 1, right, bottom, palette.shadow);
            canvas.Fill(right - 1, top, right, bottom, palette.shadow);
        }

        const TPlayerGlyph& g = PlayerGlyph(look.button);
        const int shift = look.sunk ? 1 : 0;
        // A 21-pixel glyph in a 29-pixel button starts 4 pixels in, or 5 when sunk.
        const int gx = r.left + (r.right - r.left - g.width) / 2 + shift;
        const int gy = r.top + (r.bottom - r.top - g.height) / 2 + shift;
        if (look.usable) {
            canvas.Glyph(g, gx, gy, look.colored ? BarPixel(g.red, g.green, g.blue) : palette.text);
        } else {
            // embossed: the highlight one pixel down and right, under the shadow-coloured glyph
            canvas.Glyph(g, gx + 1, gy + 1, palette.light);
            canvas.Glyph(g, gx, gy, palette.shadow);
        }
    }
}
