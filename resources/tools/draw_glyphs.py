#!/usr/bin/env python3
"""Draws the tool bar glyphs (16 x 16 PNG, transparent) and the two hand
pictures of the panel header buttons (52 x 13 BMP: the normal and the greyed
image side by side on magenta). Run once; the results are committed:
    python3 resources/tools/draw_glyphs.py resources
"""
import struct
import sys
import zlib
from pathlib import Path

T = None  # transparent


class Canvas:
    def __init__(self, w, h, bg=T):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill=None, outline=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge and outline is not None:
                    self.set(x, y, outline)
                elif fill is not None:
                    self.set(x, y, fill)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0))
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def art(self, x0, y0, rows, palette):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch in palette:
                    self.set(x0 + dx, y0 + dy, palette[ch])


def png(canvas, path):
    raw = b""
    for row in canvas.px:
        raw += b"\x00"
        for c in row:
            raw += bytes((0, 0, 0, 0)) if c is None else bytes((c[0], c[1], c[2], 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(data)


def bmp(canvas, path):
    row_size = (canvas.w * 3 + 3) // 4 * 4
    pixels = b""
    for row in reversed(canvas.px):
        line = b"".join(bytes((c[2], c[1], c[0])) for c in row)
        pixels += line + b"\x00" * (row_size - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    Path(path).write_bytes(header + info + pixels)


BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
LIGHT = (200, 200, 200)
PAPER = (250, 250, 245)
NAVY = (0, 0, 128)
BLUE = (40, 90, 200)
SKY = (120, 170, 240)
GREEN = (0, 140, 0)
LGREEN = (90, 200, 90)
RED = (200, 0, 0)
LRED = (240, 90, 90)
YELLOW = (240, 200, 60)
DYELLOW = (170, 130, 20)
BROWN = (130, 80, 30)
MAGENTA = (255, 0, 255)
SKIN = (255, 236, 200)


def page(c):
    c.art(2, 0, [
        "#########...",
        "#ooooooo#o#.",
        "#ooooooo#oo#",
        "#ooooooo####",
    ], {"#": GREY, "o": PAPER})
    c.rect(2, 4, 13, 15, fill=PAPER, outline=GREY)
    c.vline(2, 0, 15, GREY)


def glyph_new():
    c = Canvas(16, 16)
    page(c)
    c.art(8, 7, [".#.", "###", ".#."], {"#": YELLOW})
    c.set(9, 8, DYELLOW)
    return c


def folder(c, y=3):
    c.rect(0, y + 2, 13, 14, fill=YELLOW, outline=DYELLOW)
    c.hline(1, 5, y, DYELLOW)
    c.hline(1, 6, y + 1, DYELLOW)
    c.rect(1, y + 1, 5, y + 2, fill=YELLOW)
    c.vline(0, y + 1, y + 2, DYELLOW)
    c.vline(6, y + 1, y + 2, DYELLOW)


def glyph_open():
    c = Canvas(16, 16)
    folder(c)
    # the front flap, opened
    for i, y in enumerate(range(8, 15)):
        c.hline(3 - (i > 3) - (i > 5) + 0, 15 - i // 3, y, (250, 225, 120))
    c.line(3, 8, 15, 8, DYELLOW)
    c.line(15, 8, 12, 14, DYELLOW)
    c.line(3, 8, 0, 14, DYELLOW)
    c.hline(0, 12, 14, DYELLOW)
    # a green arrow into the folder
    c.art(9, 0, ["..#..", ".###.", "#####", "..#..", "..#.."], {"#": GREEN})
    return c


def floppy(c, x0=0, y0=0):
    c.rect(x0 + 1, y0 + 1, x0 + 14, y0 + 14, fill=BLUE, outline=NAVY)
    c.rect(x0 + 4, y0 + 1, x0 + 11, y0 + 6, fill=WHITE, outline=NAVY)
    c.rect(x0 + 8, y0 + 2, x0 + 9, y0 + 5, fill=GREY)
    c.rect(x0 + 3, y0 + 9, x0 + 12, y0 + 14, fill=LIGHT, outline=NAVY)
    c.hline(x0 + 5, x0 + 10, y0 + 11, GREY)


def glyph_save():
    c = Canvas(16, 16)
    floppy(c)
    return c


def glyph_save_as():
    c = Canvas(16, 16)
    floppy(c)
    # a pencil over the corner
    for i in range(6):
        c.set(9 + i, 15 - i, YELLOW)
        c.set(10 + i, 15 - i, DYELLOW)
        c.set(9 + i, 14 - i, DYELLOW)
    c.set(8, 15, BLACK)
    return c


def table(c):
    c.rect(0, 1, 11, 14, fill=WHITE, outline=GREY)
    c.rect(1, 2, 10, 4, fill=SKY)
    for y in (5, 8, 11):
        c.hline(0, 11, y, GREY)
    c.vline(4, 1, 14, GREY)


def glyph_add_row():
    c = Canvas(16, 16)
    table(c)
    c.rect(9, 9, 15, 11, fill=GREEN)
    c.rect(11, 7, 13, 13, fill=GREEN)
    c.hline(10, 14, 10, LGREEN)
    c.vline(12, 8, 12, LGREEN)
    return c


def glyph_delete_row():
    c = Canvas(16, 16)
    table(c)
    c.rect(9, 9, 15, 11, fill=RED)
    c.hline(10, 14, 10, LRED)
    return c


def glyph_clear():
    c = Canvas(16, 16)
    table(c)
    for i in range(7):
        for d in (0, 1):
            c.set(7 + i + d, 7 + i, RED)
            c.set(13 - i + d, 7 + i, RED)
    return c


def glyph_refresh():
    c = Canvas(16, 16)
    ring = [
        ".....#####......",
        "...##ooooo##.#..",
        "..#oo#####oo##..",
        ".#o##.....##o#..",
        ".#o#.....#ooo#..",
        "#o#......######.",
        "#o#.............",
        "#o#.............",
        ".............#o#",
        ".............#o#",
        ".######......#o#",
        "..#ooo#.....#o#.",
        "..#o##.....##o#.",
        "..##oo#####oo#..",
        "..#.##ooooo##...",
        "......#####.....",
    ]
    c.art(0, 0, ring, {"#": GREEN, "o": LGREEN})
    return c


def arrow(up):
    c = Canvas(16, 16)
    rows = [
        ".......#........",
        "......#o#.......",
        ".....#ooo#......",
        "....#ooooo#.....",
        "...#ooooooo#....",
        "..#ooooooooo#...",
        ".#####ooo#####..",
        ".....#ooo#......",
        ".....#ooo#......",
        ".....#ooo#......",
        ".....#ooo#......",
        ".....#ooo#......",
        ".....#####......",
    ]
    if not up:
        rows = list(reversed(rows))
    c.art(1, 1 if up else 2, rows, {"#": NAVY, "o": SKY})
    return c


def glyph_exit():
    c = Canvas(16, 16)
    # a door frame, the door ajar, an arrow out
    c.rect(1, 0, 9, 15, fill=None, outline=BROWN)
    c.art(2, 1, [
        "##.....",
        "#o##...",
        "#ooo##.",
        "#ooooo#",
        "#ooooo#",
        "#ooooo#",
        "#ooo#o#",
        "#ooooo#",
        "#ooooo#",
        "#ooooo#",
        "#ooooo#",
        "#oooo##",
        "#oo##..",
        "###....",
    ], {"#": BROWN, "o": (200, 140, 70)})
    c.art(10, 5, ["..#...", "..##..", "######", "######", "..##..", "..#..."], {"#": RED})
    return c


def curved_arrow(back):
    # A hooked arrow: the head on the left for undo, mirrored for redo.
    c = Canvas(16, 16)
    rows = [
        "................",
        "....#...........",
        "...##...........",
        "..#o#######.....",
        ".#oooooooooo#...",
        "#ooooooooooooo#.",
        ".#oooooooooooo#.",
        "..#o#######ooo#.",
        "...##......#oo#.",
        "....#......#oo#.",
        "...........#oo#.",
        "..........#ooo#.",
        ".......####oo#..",
        ".......#ooo##...",
        ".......#####....",
        "................",
    ]
    if not back:
        rows = [r[::-1] for r in rows]
    c.art(0, 0, rows, {"#": NAVY, "o": SKY})
    return c


# The right-pointing hand; the left one is its mirror image.
HAND = [
    "..........................",
    "..........########........",
    "###......#oooooooo######..",
    "#o#.....#oooooooooooooo#..",
    "#o#####oooooo#########o#..",
    "#o#oooooooooooooooo####...",
    "#o#ooooooooooooooo#.......",
    "#o#ooooooooo#######.......",
    "#o#ooooooooooooooo#.......",
    "#o#oooooooo######.........",
    "#o#oooooooooooo#..........",
    "###..##########...........",
    "..........................",
]


def hand_picture(rows, mirror):
    c = Canvas(52, 13, MAGENTA)
    if mirror:
        rows = [r[::-1] for r in rows]
    c.art(0, 0, rows, {"#": NAVY, "o": SKIN})
    c.art(26, 0, rows, {"#": GREY, "o": LIGHT})
    return c


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")
    glyphs = [glyph_new, glyph_open, glyph_save, glyph_save_as, glyph_add_row, glyph_delete_row,
              glyph_clear, glyph_refresh, lambda: arrow(True), lambda: arrow(False), glyph_exit,
              lambda: curved_arrow(True), lambda: curved_arrow(False)]
    (out / "glyphs").mkdir(parents=True, exist_ok=True)
    for i, draw in enumerate(glyphs):
        png(draw(), out / "glyphs" / f"glyph{i:02d}.png")
    for row in HAND:
        assert len(row) == 26, row
    bmp(hand_picture(HAND, False), out / "HANDSHID.bmp")
    bmp(hand_picture(HAND, True), out / "HANDSVIS.bmp")


if __name__ == "__main__":
    main()
