#!/usr/bin/env python3
"""Draws the art of the skinned demo game: the shaped window skin, its image buttons (normal, hot and pressed),
two banners and the theme pictures of the in-game windows. Standard library only; every picture is a BMP file.

    python3 tools/skinned-demo-art/make_art.py assets/skinned-demo/art

The layout constants below are the ones assets/skinned-demo/skinned-demo.json names; change both together.
"""

import math
import os
import struct
import sys

# ---- the window skin's layout

SKIN_W, SKIN_H = 900, 680
CORNER = 44  # radius of the rounded corners
BITE_X, BITE_R = 380, 30  # a half-round bite out of the bottom edge, below the playing area
AREA = (30, 80, 700, 560)  # playing area: left, top, width, height
BUTTON_W, BUTTON_H = 130, 40
BUTTON_X, BUTTON_Y, BUTTON_STEP = 750, 90, 52
BUTTONS = [("new", "NEW GAME"), ("open", "OPEN"), ("save", "SAVE"), ("hint", "SOLVE ONE"), ("exit", "EXIT")]
CLOCK = (750, 360, 130, 40)
BANNER = (750, 420, 130, 200)

# ---- a 5 x 7 pixel font for the captions

GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "?": ["01110", "10001", "00001", "00010", "00100", "00000", "00100"],
    "!": ["00100", "00100", "00100", "00100", "00100", "00000", "00100"],
    "-": ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    " ": ["00000"] * 7,
}


class Canvas:
    """Straight-alpha ARGB pixels, top row first."""

    def __init__(self, width, height, colour=(0, 0, 0, 255)):
        self.w, self.h = width, height
        self.px = [colour] * (width * height)

    def get(self, x, y):
        return self.px[y * self.w + x]

    def set(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = colour

    def fill(self, x0, y0, x1, y1, colour_at):
        """colour_at(x, y) -> colour, or a colour, over x0 <= x < x1, y0 <= y < y1."""
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y * self.w + x] = colour_at(x, y) if callable(colour_at) else colour_at

    def frame(self, x0, y0, x1, y1, light, dark, width=1):
        """A bevel: light above and left, dark below and right."""
        for i in range(width):
            for x in range(x0 + i, x1 - i):
                self.set(x, y0 + i, light)
                self.set(x, y1 - 1 - i, dark)
            for y in range(y0 + i, y1 - i):
                self.set(x0 + i, y, light)
                self.set(x1 - 1 - i, y, dark)

    def text(self, x, y, caption, colour, scale=2):
        for i, ch in enumerate(caption):
            glyph = GLYPHS[ch]
            for row, bits in enumerate(glyph):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        gx, gy = x + (i * 6 + col) * scale, y + row * scale
                        self.fill(gx, gy, gx + scale, gy + scale, colour)

    def text_centred(self, cx, y, caption, colour, scale=2):
        self.text(cx - text_width(caption, scale) // 2, y, caption, colour, scale)

    def save_bmp(self, path, alpha):
        """A BMP file: 32 bits with alpha, or 24 bits; bottom row first, rows padded to four bytes."""
        bits = 32 if alpha else 24
        stride = (self.w * bits // 8 + 3) & ~3
        rows = []
        for y in range(self.h - 1, -1, -1):
            row = bytearray()
            for x in range(self.w):
                r, g, b, a = self.get(x, y)
                row += bytes((b, g, r, a)) if alpha else bytes((b, g, r))
            row += b"\0" * (stride - len(row))
            rows.append(bytes(row))
        pixels = b"".join(rows)
        header = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(pixels), 0, 0, 14 + len(header)))
            f.write(header)
            f.write(pixels)


def text_width(caption, scale):
    return (len(caption) * 6 - 1) * scale


def mix(a, b, t):
    """Colour a to colour b at t in 0..1 (alpha from a)."""
    t = min(max(t, 0.0), 1.0)
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3)) + (a[3],)


def rgb(r, g, b):
    return (r, g, b, 255)


def in_rounded_rect(x, y, x0, y0, x1, y1, radius):
    """Whether pixel (x, y) lies in the rectangle [x0, x1) x [y0, y1) with rounded corners."""
    if x < x0 or y < y0 or x >= x1 or y >= y1:
        return False
    cx = min(max(x + 0.5, x0 + radius), x1 - radius)
    cy = min(max(y + 0.5, y0 + radius), y1 - radius)
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius


# ---- the window skin


def inside_skin(x, y, inset=0):
    """The window's outline shrunk by inset pixels: rounded corners and the bite out of the bottom edge."""
    if not in_rounded_rect(x, y, inset, inset, SKIN_W - inset, SKIN_H - inset, CORNER - inset):
        return False
    return (x + 0.5 - BITE_X) ** 2 + (y + 0.5 - SKIN_H) ** 2 > (BITE_R + inset) ** 2


def draw_skin():
    skin = Canvas(SKIN_W, SKIN_H)  # black: outside the window
    top, bottom = rgb(44, 92, 120), rgb(18, 46, 66)
    rim, rim_dark = rgb(214, 180, 96), rgb(120, 92, 40)
    for y in range(SKIN_H):
        base = mix(top, bottom, y / SKIN_H)
        for x in range(SKIN_W):
            if not inside_skin(x, y):
                continue
            if not inside_skin(x, y, 2):
                colour = rim
            elif not inside_skin(x, y, 4):
                colour = rim_dark
            else:
                # Faint diagonal grain, so that the skin reads as one surface.
                grain = 6 if (x + y) // 6 % 2 else 0
                colour = tuple(min(255, c + grain) for c in base[:3]) + (255,)
            skin.set(x, y, colour)

    skin.text(40, 26, "TESSARIX SKINNED JIGSAW", rgb(246, 226, 170), scale=3)

    # The playing area, sunk into the skin; the game draws over its inside.
    left, top_, width, height = AREA
    skin.fill(left, top_, left + width, top_ + height, rgb(22, 30, 40))
    skin.frame(left - 3, top_ - 3, left + width + 3, top_ + height + 3, rgb(10, 24, 34), rgb(120, 170, 196), 3)

    # Slots behind the buttons, the clock's window and the banner's frame.
    for i in range(len(BUTTONS)):
        y = BUTTON_Y + i * BUTTON_STEP
        skin.frame(BUTTON_X - 3, y - 3, BUTTON_X + BUTTON_W + 3, y + BUTTON_H + 3, rgb(12, 30, 42),
                   rgb(96, 146, 172), 2)
    cx, cy, cw, ch = CLOCK
    skin.fill(cx, cy, cx + cw, cy + ch, lambda x, y: mix(rgb(16, 52, 30), rgb(8, 30, 16), (y - cy) / ch))
    for x in range(cx + 4, cx + cw - 4, 8):  # the faint segments of a display behind the digits
        skin.fill(x, cy + ch // 2, x + 4, cy + ch // 2 + 1, rgb(34, 80, 48))
    skin.frame(cx - 3, cy - 3, cx + cw + 3, cy + ch + 3, rgb(12, 30, 42), rgb(96, 146, 172), 3)
    skin.text_centred(cx + cw // 2, cy - 16, "TIME", rgb(246, 226, 170), scale=1)
    bx, by, bw, bh = BANNER
    skin.frame(bx - 3, by - 3, bx + bw + 3, by + bh + 3, rgb(214, 180, 96), rgb(120, 92, 40), 3)
    skin.fill(bx, by, bx + bw, by + bh, rgb(30, 40, 50))
    return skin


# ---- image buttons

BUTTON_STATES = {
    # state: face top, face bottom, border, caption, caption offset
    "normal": (rgb(74, 118, 156), rgb(40, 72, 104), rgb(214, 180, 96), rgb(246, 226, 170), 0),
    "hot": (rgb(110, 164, 204), rgb(62, 108, 146), rgb(255, 224, 128), rgb(255, 255, 255), 0),
    "pressed": (rgb(30, 56, 82), rgb(54, 90, 122), rgb(150, 120, 60), rgb(220, 200, 150), 1),
}


def draw_button(caption, state):
    top, bottom, border, ink, shift = BUTTON_STATES[state]
    b = Canvas(BUTTON_W, BUTTON_H, (0, 0, 0, 0))  # see-through outside the rounded face
    for y in range(BUTTON_H):
        for x in range(BUTTON_W):
            if not in_rounded_rect(x, y, 0, 0, BUTTON_W, BUTTON_H, 8):
                continue
            inner = in_rounded_rect(x, y, 2, 2, BUTTON_W - 2, BUTTON_H - 2, 6)
            b.set(x, y, mix(top, bottom, y / BUTTON_H) if inner else border)
    b.text_centred(BUTTON_W // 2 + shift, (BUTTON_H - 14) // 2 + shift, caption, ink)
    return b


# ---- banners


def jigsaw_piece(c, x0, y0, size, colour):
    """A square piece with a knob on the right and a hole at the bottom."""
    r = size // 5
    for y in range(y0 - r, y0 + size + r):
        for x in range(x0, x0 + size + 2 * r):
            in_square = x0 <= x < x0 + size and y0 <= y < y0 + size
            knob = (x - (x0 + size + r * 0.6)) ** 2 + (y - (y0 + size / 2)) ** 2 <= r * r
            hole = (x - (x0 + size / 2)) ** 2 + (y - (y0 + size - r * 0.6)) ** 2 <= r * r
            if (in_square or knob) and not hole:
                c.set(x, y, colour)


def draw_banner(lines, top, bottom, piece, ink):
    w, h = BANNER[2], BANNER[3]
    b = Canvas(w, h)
    b.fill(0, 0, w, h, lambda x, y: mix(top, bottom, (y + x / 3) / (h + w / 3)))
    jigsaw_piece(b, 36, 22, 44, piece)
    for i, line in enumerate(lines):
        b.text_centred(w // 2, 100 + i * 22, line, ink)
    return b


# ---- theme pictures of the in-game windows (the same geometry as the player's own theme)

F, T = 4, 28  # frame width, title height
FACE, LIGHT, SHADOW, OUTLINE = rgb(64, 110, 140), rgb(214, 180, 96), rgb(24, 50, 70), rgb(12, 24, 34)


def bar(y):
    return mix(rgb(60, 120, 156), rgb(30, 70, 96), y / T)


def draw_theme():
    pictures = {}
    top = Canvas(3 * F, T, FACE)
    top.fill(0, F, 3 * F, T - 2, lambda x, y: bar(y))
    top.fill(0, 0, 3 * F, 1, OUTLINE)
    top.fill(0, 1, 3 * F, 2, LIGHT)
    top.fill(0, 0, 1, T, OUTLINE)
    top.fill(1, 1, 2, T, LIGHT)
    top.fill(3 * F - 1, 0, 3 * F, T, OUTLINE)
    top.fill(3 * F - 2, 1, 3 * F - 1, T, SHADOW)
    pictures["window_top"] = (top, "horizontal3", dict(left=F, right=F))
    for side in ("left", "right"):
        s = Canvas(F, 2 * F, FACE)
        edge = 0 if side == "left" else F - 1
        s.fill(edge, 0, edge + 1, 2 * F, OUTLINE)
        inner = 1 if side == "left" else F - 2
        s.fill(inner, 0, inner + 1, 2 * F, LIGHT if side == "left" else SHADOW)
        s.fill(0, 2 * F - 1, F, 2 * F, OUTLINE)
        pictures["window_" + side] = (s, "vertical3", dict(top=1, bottom=F))
    bottom = Canvas(2 * F, F, FACE)
    bottom.fill(0, F - 1, 2 * F, F, OUTLINE)
    bottom.fill(0, F - 2, 2 * F, F - 1, SHADOW)
    pictures["window_bottom"] = (bottom, "horizontal3", dict(left=1, right=1))
    pictures["window_background"] = (Canvas(8, 8, rgb(226, 232, 236)), "single", {})

    size = 19  # close buttons: normal, pressed and hot side by side
    close = Canvas(3 * size, size, FACE)
    for cell in range(3):
        x0, shift = cell * size, 1 if cell == 1 else 0
        face = [FACE, SHADOW, rgb(110, 164, 204)][cell]
        close.fill(x0, 0, x0 + size, size, face)
        close.frame(x0, 0, x0 + size, size, LIGHT if cell != 1 else OUTLINE, OUTLINE)
        ink = rgb(255, 224, 128) if cell == 2 else rgb(246, 226, 170)
        for i in range(9):
            for d in range(2):
                close.set(x0 + 5 + i + d + shift, 5 + i + shift, ink)
                close.set(x0 + 13 - i + d + shift, 5 + i + shift, ink)
    pictures["window_buttons"] = (close, "grid13", dict(width=size, height=size))

    button = Canvas(12, 12, FACE)
    button.frame(0, 0, 12, 12, OUTLINE, OUTLINE)
    button.frame(1, 1, 11, 11, LIGHT, SHADOW)
    for x, y in ((0, 0), (11, 0), (0, 11), (11, 11)):
        button.set(x, y, (0, 0, 0, 0))
    pictures["button"] = (button, "nineSlice", dict(border=3))
    return pictures


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_art.py OUTPUT_FOLDER")
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "buttons"), exist_ok=True)
    os.makedirs(os.path.join(out, "banners"), exist_ok=True)
    os.makedirs(os.path.join(out, "theme"), exist_ok=True)
    draw_skin().save_bmp(os.path.join(out, "skin.bmp"), alpha=False)
    for name, caption in BUTTONS:
        for state in BUTTON_STATES:
            draw_button(caption, state).save_bmp(os.path.join(out, "buttons", f"{name}-{state}.bmp"), alpha=True)
    draw_banner(["SHAPED", "WINDOW", "DEMO"], rgb(250, 190, 90), rgb(190, 70, 60), rgb(255, 244, 220),
                rgb(60, 20, 20)).save_bmp(os.path.join(out, "banners", "shaped-window.bmp"), alpha=False)
    draw_banner(["STUCK?", "SOLVE ONE", "PIECE"], rgb(90, 200, 170), rgb(30, 90, 130), rgb(230, 250, 255),
                rgb(10, 30, 40)).save_bmp(os.path.join(out, "banners", "solve-one.bmp"), alpha=False)
    for name, (picture, _, _) in draw_theme().items():
        picture.save_bmp(os.path.join(out, "theme", name + ".bmp"), alpha=True)


if __name__ == "__main__":
    main()
