#!/usr/bin/env python3
"""Draws the client's own icons and button bitmaps (no outside artwork) and writes them as .ico and
.bmp files beside the resource script. Run it again after changing a picture:
    python3 res/art/make_art.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.dirname(HERE)


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c if len(c) == 4 else (c[0], c[1], c[2], 255)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, c)

    def rounded(self, x0, y0, x1, y1, r, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                dx = max(x0 + r - x - 0.5, 0, x - (x1 - r) + 0.5)
                dy = max(y0 + r - y - 0.5, 0, y - (y1 - r) + 0.5)
                if dx * dx + dy * dy <= r * r:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0), 1)) * 2
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i / n
            y = y0 + (y1 - y0) * i / n
            for ox in range(width):
                for oy in range(width):
                    self.set(int(round(x - (width - 1) / 2 + ox)), int(round(y - (width - 1) / 2 + oy)), c)

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            xs = []
            for i in range(len(pts)):
                (ax, ay), (bx, by) = pts[i], pts[(i + 1) % len(pts)]
                if (ay <= y + 0.5 < by) or (by <= y + 0.5 < ay):
                    xs.append(ax + (y + 0.5 - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for j in range(0, len(xs) - 1, 2):
                for x in range(int(round(xs[j])), int(round(xs[j + 1]))):
                    self.set(x, y, c)


def bmp_24(canvas):
    """A bottom-up 24-bit BMP file."""
    row = (canvas.w * 3 + 3) & ~3
    data = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        line = bytearray()
        for x in range(canvas.w):
            r, g, b, _ = canvas.px[y][x]
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def ico(canvases):
    """An icon file with one 32-bit image (alpha plus AND mask) per canvas."""
    images = []
    for c in canvases:
        xor = bytearray()
        for y in range(c.h - 1, -1, -1):
            for x in range(c.w):
                r, g, b, a = c.px[y][x]
                xor += bytes((b, g, r, a))
        mask_row = ((c.w + 31) // 32) * 4
        mask = bytearray()
        for y in range(c.h - 1, -1, -1):
            bits = bytearray(mask_row)
            for x in range(c.w):
                if c.px[y][x][3] < 128:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        info = struct.pack("<IiiHHIIiiII", 40, c.w, c.h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append((c.w, c.h, info + bytes(xor) + bytes(mask)))
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for w, h, data in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    return bytes(out)


WHITE = (255, 255, 255)
DARK_RED = (150, 20, 30)
RED = (210, 40, 40)
GREEN = (20, 140, 60)
AMBER = (235, 160, 20)
GOLD = (255, 215, 60)


def chart_icon(size):
    """The program's mark: a rising price line on a dark red tile."""
    c = Canvas(size, size)
    s = size / 32.0
    c.rounded(0, 0, size, size, max(2, int(5 * s)), DARK_RED)
    pts = [(5, 24), (11, 17), (16, 20), (22, 11), (27, 7)]
    pts = [(x * s, y * s) for x, y in pts]
    for a, b in zip(pts, pts[1:]):
        c.line(a[0], a[1], b[0], b[1], WHITE, max(1, int(round(2 * s))))
    c.rounded(int(24 * s), int(4 * s), int(30 * s), int(10 * s), max(1, int(3 * s)), GOLD)
    return c


def arrow_icon(size, up, colour):
    c = Canvas(size, size)
    s = size / 32.0
    c.rounded(0, 0, size, size, max(2, int(5 * s)), colour)
    if up:
        pts = [(16, 4), (28, 17), (21, 17), (21, 28), (11, 28), (11, 17), (4, 17)]
    else:
        pts = [(16, 28), (28, 15), (21, 15), (21, 4), (11, 4), (11, 15), (4, 15)]
    c.polygon([(x * s, y * s) for x, y in pts], WHITE)
    return c


def alert_icon(size):
    c = Canvas(size, size)
    s = size / 32.0
    c.polygon([(16 * s, 1 * s), (31 * s, 30 * s), (1 * s, 30 * s)], AMBER)
    c.rect(int(14 * s), int(10 * s), int(18 * s), int(22 * s), WHITE)
    c.rect(int(14 * s), int(24 * s), int(18 * s), int(28 * s), WHITE)
    return c


def button(face_top, face_bottom, border, inner=None, w=80, h=24):
    """A push-button face: a vertical gradient inside a rounded border. The corners outside the
    border take the background colour of the skinned dialogs."""
    c = Canvas(w, h, (255, 220, 220, 255))
    c.rounded(0, 0, w, h, 4, border)
    for y in range(1, h - 1):
        t = (y - 1) / max(1, h - 3)
        col = tuple(int(face_top[i] + (face_bottom[i] - face_top[i]) * t) for i in range(3))
        for x in range(1, w - 1):
            if c.px[y][x][:3] == border:
                c.set(x, y, col)
    # Put back the one-pixel border that the face just covered.
    for y in range(h):
        for x in range(w):
            if c.px[y][x][:3] == (255, 220, 220):
                continue
            edge = any(
                not (0 <= x + dx < w and 0 <= y + dy < h) or c.px[y + dy][x + dx][:3] == (255, 220, 220)
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
            )
            if edge:
                c.set(x, y, border)
    if inner:
        for x in range(3, w - 3):
            c.set(x, 2, inner)
            c.set(x, h - 3, inner)
        for y in range(3, h - 3):
            c.set(2, y, inner)
            c.set(w - 3, y, inner)
    return c


def main():
    icons = {
        "main.ico": [chart_icon(32), chart_icon(16)],
        "tray.ico": [chart_icon(16), chart_icon(32)],
        "buy.ico": [arrow_icon(16, True, RED), arrow_icon(32, True, RED)],
        "sell.ico": [arrow_icon(16, False, GREEN), arrow_icon(32, False, GREEN)],
        "warn.ico": [alert_icon(16), alert_icon(32)],
    }
    for name, canvases in icons.items():
        with open(os.path.join(RES, "icons", name), "wb") as f:
            f.write(ico(canvases))
    buttons = {
        "button_normal.bmp": button((255, 246, 246), (238, 196, 196), (176, 96, 96)),
        "button_hover.bmp": button((255, 255, 250), (250, 222, 205), (200, 110, 80)),
        "button_pressed.bmp": button((226, 176, 176), (248, 222, 222), (140, 60, 60)),
        "button_default.bmp": button((255, 246, 246), (238, 196, 196), (120, 40, 40), inner=(200, 120, 120)),
    }
    for name, canvas in buttons.items():
        with open(os.path.join(RES, "bitmaps", name), "wb") as f:
            f.write(bmp_24(canvas))


if __name__ == "__main__":
    main()
