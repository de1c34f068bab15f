// list_render OUT.bmp WIDTH HEX... : draws each text (bytes in the ANSI code page, given in hex)
// as the playlist list draws a row: 13 pixels high, 2 pixels from the left, window colours, the
// window's font. The e2e scenario compares it with a screenshot of the running program.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    // "bar": the client width of the 249-pixel list with its edge and a vertical scroll bar
    const int width = std::string(argv[2]) == "bar" ? 249 - 4 - GetSystemMetrics(SM_CXVSCROLL)
                                                    : std::atoi(argv[2]);
    std::printf("%d\n", width);
    const int rows = argc - 3;
    const int height = rows * 13;
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;  // bottom-up, as a .bmp file stores it
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bmp);
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
    SelectObject(dc, font);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    for (int r = 0; r < rows; ++r) {
        std::string text;
        for (const char* h = argv[3 + r]; h[0] && h[1]; h += 2) {
            const char pair[3] = {h[0], h[1], 0};
            text += static_cast<char>(std::strtol(pair, nullptr, 16));
        }
        RECT rc{0, r * 13, width, (r + 1) * 13};
        ExtTextOutA(dc, 2, rc.top, ETO_OPAQUE | ETO_CLIPPED, &rc, text.data(), static_cast<UINT>(text.size()), nullptr);
    }
    GdiFlush();
    BITMAPFILEHEADER fh{};
    const DWORD size = static_cast<DWORD>(width) * height * 4;
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + size;
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    std::fwrite(&fh, sizeof fh, 1, f);
    std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
    std::fwrite(bits, 1, size, f);
    std::fclose(f);
    return 0;
}
