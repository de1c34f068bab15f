#!/usr/bin/env python3
"""Draws resources/MAINICON.ico: a note on a round blue disc at 16, 32, 48 and 256 pixels, 32-bit.

The small sizes are bitmaps; the 256-pixel image is stored as PNG, which is how Windows expects
images of that size inside an icon (a bitmap would be 256 KiB)."""
import struct
import sys
import zlib

SIZES = [16, 32, 48, 256]
PNG_FROM = 256  # this size and above are stored as PNG


def pixel(x, y, size):
    s = size / 32.0
    cx, cy, r = 15.5 * s, 15.5 * s, 15.0 * s
    d2 = (x - cx) ** 2 + (y - cy) ** 2
    if d2 > r * r:
        return (0, 0, 0, 0)
    # note: stem, flag and head (in 32-pixel units)
    u, v = x / s, y / s
    head = ((u - 12) / 4.5) ** 2 + ((v - 22) / 3.5) ** 2 <= 1
    stem = 15 <= u <= 17 and 7 <= v <= 22
    flag = 16 <= u <= 23 and 7 <= v <= 10 - (u - 16) * 0.2
    if head or stem or flag:
        return (255, 255, 255, 255)
    shade = int(150 + 80 * (1 - y / size))
    return (40, 90, shade, 255)


def rgba_rows(size):
    """Top-down rows of (r, g, b, a) pixels, sampled at pixel centres."""
    return [[pixel(x + 0.5, y + 0.5, size) for x in range(size)] for y in range(size)]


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
