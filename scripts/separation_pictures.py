#!/usr/bin/env python3
"""Writes the separation dialog's pictures into resources/pictures/.

3000-3003 and 3010-3013: the Load and Save buttons (normal, disabled,
pressed, focused), 24 x 24: an arrow out of a tray (Load) and into one (Save).
blackwidth0 ... blackwidth100: the black curve over the grey axis for the
black widths 0, 25, 50, 75 and 100 %, 48 x 30. blackwidthcolor: the grey
ramp from white to black under them, 48 x 15.
"""
import sys
from pathlib import Path

from plate_pictures import png


def canvas(w, h, colour):
    return [[colour for _ in range(w)] for _ in range(h)]


def button(kind, state):
    """kind 'load' or 'save'; state 0 normal, 1 disabled, 2 pressed, 3 focused."""
    size = 24
    face = (212, 208, 200) if state != 2 else (180, 176, 168)
    ink = (30, 30, 30) if state != 1 else (150, 150, 150)
    rows = canvas(size, size, face)
    light, dark = (255, 255, 255), (110, 110, 110)
    if state == 2:
        light, dark = dark, light
    for i in range(size):
        rows[0][i] = rows[i][0] = light
        rows[size - 1][i] = rows[i][size - 1] = dark
    # The tray.
    for x in range(5, 19):
        rows[18][x] = ink
    for y in range(14, 19):
        rows[y][5] = rows[y][18] = ink
    # The arrow: up out of the tray for Load, down into it for Save.
    for y in range(5, 16):
        rows[y][11] = rows[y][12] = ink
    tip = 5 if kind == "load" else 15
    step = 1 if kind == "load" else -1
    for k in range(4):
        y = tip + step * k
        for x in range(11 - k, 13 + k):
            rows[y][x] = ink
    if state == 3:
        for i in range(2, size - 2, 2):
            rows[2][i] = rows[size - 3][i] = rows[i][2] = rows[i][size - 3] = (0, 0, 0)
    return rows


def black_width(width):
    """The black curve from black start 20 % to full black; a narrow width
    brings the black in late and steeply, a full width along a straight line."""
    w, h = 48, 30
    rows = canvas(w, h, (255, 255, 255))
    for x in range(w):
        rows[h - 1][x] = (160, 160, 160)
    start = 0.2
    exponent = 1 + 3 * (1 - width / 100)
    previous = None
    for x in range(w):
        g = x / (w - 1)
        k = 0.0 if g <= start else ((g - start) / (1 - start)) ** exponent
        y = int(round((h - 2) - k * (h - 3)))
        ys = [y] if previous is None else range(min(previous, y), max(previous, y) + 1)
        for yy in ys:
            rows[yy][x] = (0, 0, 0)
        previous = y
    return rows


def grey_ramp():
    w, h = 48, 15
    return [[(255 - round(255 * x / (w - 1)),) * 3 for x in range(w)] for _ in range(h)]


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources/pictures")
    for base, kind in ((3000, "load"), (3010, "save")):
        for state in range(4):
            png(out / f"{base + state}.png", button(kind, state))
    for width in (0, 25, 50, 75, 100):
        png(out / f"blackwidth{width}.png", black_width(width))
    png(out / "blackwidthcolor.png", grey_ramp())


if __name__ == "__main__":
    main()
