#!/usr/bin/env python3
"""Draws resources/MAINICON.ico: a note on a round blue disc at 16, 32, 48 and 256 pixels, 32-bit.

The small sizes are bitmaps; the 256-pixel image is stored as PNG, which is how Windows expects
images of that size inside an icon (a bitmap would be 256 KiB)."""
import struct
import sys
import zlib

SIZES = [16, 32, 48, 256]
PNG_FROM = 256  # this size and above are stored as PNG


# The design, in units of a 32-pixel icon: a disc filling the square, centred on its middle, and
# a note whose stem and the top of its flag fall on whole pixels at 16, 32 and 48 pixels.
DISC_R = 15.5


def inside_note(u, v):
    head = ((u - 13) / 4.5) ** 2 + ((v - 22) / 3.5) ** 2 <= 1
    stem = 16 <= u <= 18 and 6 <= v <= 22
    flag = 17 <= u <= 24 and 6 <= v <= 10 - (u - 17) * 0.2
    return head or stem or flag


def pixel(px, py, size):
    """The pixel's colour, each edge anti-aliased: an n x n grid of samples inside the pixel."""
    s = size / 32.0
    n = 4 if size > 64 else 8
    disc = note = 0
    for j in range(n):
        for i in range(n):
            u, v = (px + (i + 0.5) / n) / s, (py + (j + 0.5) / n) / s
            if (u - 16) ** 2 + (v - 16) ** 2 <= DISC_R * DISC_R:
                disc += 1
                note += inside_note(u, v)
    if not disc:
        return (0, 0, 0, 0)
    # blue shading from top to bottom, white over it where the note covers the samples
    shade = 150 + 80 * (1 - (py + 0.5) / size)
    w = note / disc
    r, g, b = (40 + (255 - 40) * w, 90 + (255 - 90) * w, shade + (255 - shade) * w)
    return (round(r), round(g), round(b), round(255 * disc / (n * n)))


def rgba_rows(size):
    """Top-down rows of (r, g, b, a) pixels, not premultiplied."""
    return [[pixel(x, y, size) for x in range(size)] for y in range(size)]


def bitmap(size):
    rows = []
    for row in reversed(rgba_rows(size)):  # bottom-up
        rows.extend(struct.pack("BBBB", b, g, r, a) for r, g, b, a in row)
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *p) for p in row) for row in rgba_rows(size))
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main(out):
    images = [png(s) if s >= PNG_FROM else bitmap(s) for s in SIZES]
    data = struct.pack("<HHH", 0, 1, len(SIZES))
    offset = 6 + 16 * len(SIZES)
    for s, img in zip(SIZES, images):
        side = s % 256  # 0 stands for 256 in the directory
        data += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(out, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
