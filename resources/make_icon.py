#!/usr/bin/env python3
"""Draws resources/MAINICON.ico: a note on a round blue disc, 16x16 and 32x32, 32-bit."""
import struct
import sys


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


def image(size):
    rows = []
    for y in reversed(range(size)):  # bottom-up
        for x in range(size):
            r, g, b, a = pixel(x + 0.5, y + 0.5, size)
            rows.append(struct.pack("BBBB", b, g, r, a))
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def main(out):
    sizes = [16, 32]
    images = [image(s) for s in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(out, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
