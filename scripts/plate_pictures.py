#!/usr/bin/env python3
"""Writes the 18 plate pictures (resources/pictures/Plate1..9, Shadow1..9).

The shadow set is grey: 255 where the background shows, darker where the
plate casts its drop shadow. The plate set is the plate's bevel, tinted with
the plate colour when drawn (grey 204 is the plate colour itself); its pixels
with R = 0, G = 250 or B = 0 are transparent.

Parts: 1 bottom edge, 2 right edge, 3 top edge, 4 left edge, 5 bottom-left,
6 bottom-right, 7 top-right, 8 top-left corner, 9 the top-left corner of a
numbered plate. The frame is 2 pixels at the top and left (the bevel) and 6 at
the bottom and right (2 of bevel, 4 of shadow, offset by 4 pixels).
"""
import struct
import sys
import zlib
from pathlib import Path

T = (0, 250, 0)          # transparent overlay pixel
LIGHT, EDGE = 252, 150   # bevel highlight and outline
DARK1, DARK2 = 160, 120  # the bevel's shaded side
SHADOW = [140, 170, 205, 235]  # from the plate outwards


def grey(g):
    return (g, g, g)


def png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(data)


def shadow_at(dx, dy):
    """Shadow grey at a distance beyond the plate (0 = touching), 255 far."""
    d = max(dx, dy)
    return grey(SHADOW[d] if 0 <= d < 4 else 255)


def corner_shadow(dx, dy):
    if dx < 0 or dy < 0:
        return grey(255)
    d = max(dx, dy) if min(dx, dy) < 1 else dx + dy - 1
    return grey(SHADOW[d] if d < 4 else 255)


def pictures():
    s, p = {}, {}
    # 1 bottom edge: 1 wide, 6 high. Rows 0-1 bevel, rows 2-5 shadow.
    s[1] = [[grey(255)], [grey(255)]] + [[shadow_at(0, y)] for y in range(4)]
    p[1] = [[grey(DARK1)], [grey(DARK2)]] + [[T]] * 4
    # 2 right edge: 6 wide, 1 high.
    s[2] = [[grey(255), grey(255)] + [shadow_at(x, 0) for x in range(4)]]
    p[2] = [[grey(DARK1), grey(DARK2)] + [T] * 4]
    # 3 top edge: 1 wide, 2 high; 4 left edge: 2 wide, 1 high.
    s[3] = [[grey(255)], [grey(255)]]
    p[3] = [[grey(EDGE)], [grey(LIGHT)]]
    s[4] = [[grey(255), grey(255)]]
    p[4] = [[grey(EDGE), grey(LIGHT)]]
    # 5 bottom-left, 6 x 6: the bevel's bottom rows, the shadow starting 4
    # pixels in from the left.
    s[5] = [[grey(255)] * 6 for _ in range(6)]
    p[5] = [[T] * 6 for _ in range(6)]
    for y in range(6):
        for x in range(6):
            if y < 2:
                p[5][y][x] = grey(EDGE if x == 0 else (LIGHT if x == 1 and y == 0 else (DARK1 if y == 0 else DARK2)))
            else:
                s[5][y][x] = corner_shadow(x - 4, 0) if x >= 4 else grey(255)
                if x >= 4:
                    s[5][y][x] = shadow_at(0, y - 2)
    # 6 bottom-right, 6 x 6: the bevel's corner and the rounded shadow.
    s[6] = [[corner_shadow(x - 2, y - 2) for x in range(6)] for y in range(6)]
    p[6] = [[T] * 6 for _ in range(6)]
    for y in range(2):
        for x in range(2):
            p[6][y][x] = grey(DARK2 if x == 1 or y == 1 else DARK1)
    # 7 top-right, 6 x 6: the bevel's top-right corner and right side, the
    # shadow starting 4 pixels down.
    s[7] = [[grey(255)] * 6 for _ in range(6)]
    p[7] = [[T] * 6 for _ in range(6)]
    for y in range(6):
        for x in range(6):
            if x < 2:
                if y == 0:
                    p[7][y][x] = grey(EDGE)
                elif y == 1 and x == 0:
                    p[7][y][x] = grey(LIGHT)
                else:
                    p[7][y][x] = grey(DARK1 if x == 0 else DARK2)
            elif y >= 4:
                s[7][y][x] = shadow_at(x - 2, 0)
    # 8 top-left and 9 the numbered plate's top-left, 2 x 2 (9 carries a
    # darker tab, so numbered plates read as a stack).
    s[8] = [[grey(255)] * 2 for _ in range(2)]
    p[8] = [[grey(EDGE), grey(EDGE)], [grey(EDGE), grey(LIGHT)]]
    s[9] = [[grey(255)] * 2 for _ in range(2)]
    p[9] = [[grey(DARK2), grey(DARK2)], [grey(DARK2), grey(EDGE)]]
    return s, p


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "resources/pictures")
    folder.mkdir(parents=True, exist_ok=True)
    s, p = pictures()
    for n in range(1, 10):
        png(folder / f"Shadow{n}.png", s[n])
        png(folder / f"Plate{n}.png", p[n])


if __name__ == "__main__":
    main()
