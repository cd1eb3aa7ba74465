#!/usr/bin/env python3
"""Draws Velquin's skin and packs it.

One table below describes every image of the skin (file, frames, layout,
painter) and every section of its description; from it the tool writes
the description (velquin.ini), draws the bitmaps and packs both into the
skin package: an unpacked image (version 20000, the member names, their
sizes, their data) compressed with the LZHUF code. The package is decoded
again and checked before it is written.

    mkskin.py                  forms/velquin.skn and the program's extra
                               bitmaps (forms/skintrack.bmp,
                               forms/skintrackvert.bmp, forms/skinmenuglyphs.bmp,
                               the media-player buttons forms/mplayer/*.bmp)
    mkskin.py --variant pattern tests/skin/pattern.skn: every frame one flat
                               colour, margin bands tinted, for pixel tests
    mkskin.py --check          regenerates in memory and compares with the
                               files in the tree (exit status 1 on a difference)

The manifest beside the test data (tests/skin/<package>-manifest.txt) lists the
unpacked size and each member's size and CRC-32, for the tests.
"""
import argparse
import pathlib
import struct
import sys
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
MAGENTA = (255, 0, 255)

# ---------------------------------------------------------------- images


class Image:
    def __init__(self, w, h, colour=MAGENTA):
        self.w, self.h = w, h
        self.px = [[colour] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def fill(self, x0, y0, x1, y1, c):
        for y in range(max(y0, 0), min(y1, self.h)):
            for x in range(max(x0, 0), min(x1, self.w)):
                self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.set(x, y0, c)
            self.set(x, y1 - 1, c)
        for y in range(y0, y1):
            self.set(x0, y, c)
            self.set(x1 - 1, y, c)

    def vgradient(self, x0, y0, x1, y1, top, bottom):
        n = max(y1 - y0 - 1, 1)
        for y in range(y0, y1):
            t = (y - y0) / n
            self.fill(x0, y, x1, y + 1, mix(top, bottom, t))

    def paste(self, other, x, y):
        for yy in range(other.h):
            for xx in range(other.w):
                self.set(x + xx, y + yy, other.px[yy][xx])

    def glyph(self, rows, x, y, c):
        """Draws '#' cells of a small text picture."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == '#':
                    self.set(x + dx, y + dy, c)

    def cut_corners(self, radius, top=True, bottom=True):
        """Rounds the corners with magenta (radius 2 or 3)."""
        shape = {2: [2, 1], 3: [3, 1, 1]}[radius]
        for i, n in enumerate(shape):
            for x in range(n):
                if top:
                    self.set(x, i, MAGENTA)
                    self.set(self.w - 1 - x, i, MAGENTA)
                if bottom:
                    self.set(x, self.h - 1 - i, MAGENTA)
                    self.set(self.w - 1 - x, self.h - 1 - i, MAGENTA)


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def shade(c, d):
    return tuple(max(0, min(255, v + d)) for v in c)


def bmp24(img):
    row = (img.w * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(img.h - 1, -1, -1):
        line = bytearray()
        for r, g, b in img.px[y]:
            line += bytes((b, g, r))
        pixels += line + bytes(row - len(line))
    return bmp_file(img.w, img.h, 24, b'', bytes(pixels))


def bmp1(img):
    """Monochrome: white pixels are bit 1 (the mask), every other bit 0."""
    row = ((img.w + 31) // 32) * 4
    pixels = bytearray()
    for y in range(img.h - 1, -1, -1):
        line = bytearray(row)
        for x, c in enumerate(img.px[y]):
            if c == (255, 255, 255):
                line[x >> 3] |= 0x80 >> (x & 7)
        pixels += line
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    return bmp_file(img.w, img.h, 1, palette, bytes(pixels))


def bmp_file(w, h, bits, palette, pixels):
    offset = 14 + 40 + len(palette)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, len(pixels), 2835, 2835, len(palette) // 4, 0)
    return struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset) + info + palette + pixels


# ---------------------------------------------------------------- the look

FACE = (235, 233, 237)
LIGHT = (255, 255, 255)
SHADOW = (160, 157, 166)
DARK = (105, 102, 111)
TEXT = (40, 40, 48)
ACCENT = (51, 94, 168)
CAPTION_ACTIVE = ((84, 128, 196), (44, 82, 148))
CAPTION_INACTIVE = ((168, 176, 192), (134, 142, 160))
EDGE_ACTIVE = (38, 70, 128)
EDGE_INACTIVE = (118, 126, 142)

GLYPHS = {
    'close': ['#.....#', '.#...#.', '..#.#..', '...#...', '..#.#..', '.#...#.', '#.....#'],
    'max': ['#######', '#######', '#.....#', '#.....#', '#.....#', '#.....#', '#######'],
    'min': ['.......', '.......', '.......', '.......', '.......', '#######', '#######'],
    'restore': ['..#####', '..#...#', '#####.#', '#...#.#', '#...###', '#...#..', '#####..'],
    'check': ['......#', '.....##', '#...##.', '##.##..', '.###...', '..#....', '.......'],
    'down': ['#######', '.#####.', '..###..', '...#...'],
    'up': ['...#...', '..###..', '.#####.', '#######'],
    'left': ['...#', '..##', '.###', '####', '.###', '..##', '...#'],
    'right': ['#...', '##..', '###.', '####', '###.', '##..', '#...'],
    'grip': ['#..#..#', '.......', '#..#..#', '.......', '#..#..#'],
    'dot': ['.###.', '#####', '#####', '#####', '.###.'],
}


def border_side(frame, right):
    """left.bmp / right.bmp frame: 4 x 60, caption zone, border, bottom."""
    active = frame == 0
    img = Image(4, 60)
    top, bottom = CAPTION_ACTIVE if active else CAPTION_INACTIVE
    img.vgradient(0, 0, 4, 26, top, bottom)
    edge = EDGE_ACTIVE if active else EDGE_INACTIVE
    img.fill(0, 26, 4, 60, FACE)
    img.fill(0, 26, 4, 60, shade(edge, 40))
    outer = 3 if right else 0
    img.fill(outer, 0, outer + 1, 60, edge)
    # The rounded outer corner of the caption.
    for y, n in enumerate((3, 1, 1)):
        for x in range(n):
            img.set(3 - x if right else x, y, MAGENTA)
    return img


def caption(frame):
    img = Image(120, 26)
    top, bottom = CAPTION_ACTIVE if frame == 0 else CAPTION_INACTIVE
    img.vgradient(0, 0, 120, 26, top, bottom)
    img.fill(0, 0, 120, 1, EDGE_ACTIVE if frame == 0 else EDGE_INACTIVE)
    img.fill(0, 1, 120, 2, shade(top, 30))
    return img


def bottom_edge(frame):
    img = Image(40, 4)
    edge = EDGE_ACTIVE if frame == 0 else EDGE_INACTIVE
    img.fill(0, 0, 40, 4, shade(edge, 40))
    img.fill(0, 3, 40, 4, edge)
    return img


def text_plate(frame):
    img = Image(40, 20)
    top, bottom = CAPTION_ACTIVE if frame == 0 else CAPTION_INACTIVE
    img.vgradient(0, 0, 40, 20, shade(top, 12), shade(bottom, 12))
    return img


def caption_button(name):
    def paint(frame):
        img = Image(21, 21)
        base = {0: (96, 140, 206), 1: (36, 70, 132), 2: (128, 168, 226), 3: (150, 160, 180)}.get(frame, (96, 140, 206))
        if name == 'close' and frame in (0, 2):
            base = (200, 80, 72) if frame == 0 else (226, 110, 100)
        img.vgradient(1, 1, 20, 20, shade(base, 24), shade(base, -18))
        img.frame(1, 1, 20, 20, shade(base, -60))
        img.cut_corners(2)
        img.fill(0, 0, 21, 1, MAGENTA)
        img.fill(0, 20, 21, 21, MAGENTA)
        img.fill(0, 0, 1, 21, MAGENTA)
        img.fill(20, 0, 21, 21, MAGENTA)
        colour = (200, 204, 214) if frame == 3 else LIGHT
        img.glyph(GLYPHS[name], 7, 7, colour)
        return img
    return paint


def push_button(frame):
    img = Image(30, 24)
    top, bottom, edge = {
        0: (LIGHT, (222, 220, 228), SHADOW),
        1: ((206, 204, 214), (232, 230, 236), DARK),
        2: ((242, 241, 244), (242, 241, 244), (196, 194, 200)),
        3: ((250, 252, 255), (214, 226, 244), ACCENT),
        4: (LIGHT, (222, 220, 228), ACCENT),
    }[frame]
    img.vgradient(0, 0, 30, 24, top, bottom)
    img.frame(0, 0, 30, 24, edge)
    if frame == 4:
        img.frame(1, 1, 29, 23, shade(ACCENT, 80))
    img.cut_corners(2)
    return img


def check_box(frame):
    img = Image(13, 13)
    disabled = frame in (3, 7, 11)
    img.fill(0, 0, 13, 13, (236, 236, 236) if disabled else LIGHT)
    img.frame(0, 0, 13, 13, (180, 180, 186) if disabled else DARK)
    mark = (170, 170, 176) if disabled else TEXT
    if 4 <= frame <= 7:
        img.glyph(GLYPHS['check'], 3, 3, mark)
    elif frame >= 8:
        img.fill(3, 3, 10, 10, mark)
    return img


def radio_button(frame):
    img = Image(13, 13)
    disabled = frame in (3, 7)
    ring = (180, 180, 186) if disabled else DARK
    for y in range(13):
        for x in range(13):
            d = ((x - 6) ** 2 + (y - 6) ** 2) ** 0.5
            if d <= 5.2:
                img.set(x, y, (236, 236, 236) if disabled else LIGHT)
            if 5.2 < d <= 6.3:
                img.set(x, y, ring)
    if frame >= 4:
        img.glyph(GLYPHS['dot'], 4, 4, (170, 170, 176) if disabled else TEXT)
    return img


def tab(frame):
    img = Image(40, 22)
    focused = frame == 1
    img.vgradient(0, 0, 40, 22, LIGHT if focused else (240, 239, 242), FACE if focused else (214, 212, 220))
    img.frame(0, 0, 40, 24, SHADOW)
    if focused:
        img.fill(1, 0, 39, 2, ACCENT)
    img.cut_corners(2, bottom=False)
    return img


def tab_pane(_):
    img = Image(40, 40, FACE)
    img.frame(0, 0, 40, 40, SHADOW)
    img.frame(1, 1, 39, 39, LIGHT)
    img.frame(2, 2, 38, 38, FACE)
    img.frame(3, 3, 37, 37, FACE)
    return img


def arrow_box(glyph, size=17):
    """States 1 normal, 2 pressed, 3 disabled, 4 hot."""
    def paint(frame):
        img = Image(size, size)
        base = ((226, 228, 236), (190, 196, 214), (238, 238, 240), (210, 222, 244))[frame]
        img.vgradient(0, 0, size, size, shade(base, 14), shade(base, -10))
        img.frame(0, 0, size, size, ACCENT if frame == 3 else SHADOW)
        img.cut_corners(2)
        rows = GLYPHS[glyph]
        colour = (170, 170, 176) if frame == 2 else TEXT
        img.glyph(rows, (size - len(rows[0])) // 2, (size - len(rows)) // 2, colour)
        return img
    return paint


def combo_button(frame):
    return arrow_box('down')(frame)


def scrollbar(frame):
    """23 frames: arrows left, right, up, down (normal, pressed, disabled,
    hot each), then the grips of both bars (normal, pressed, hot), then a
    spare."""
    if frame < 16:
        return arrow_box(('left', 'right', 'up', 'down')[frame // 4])(frame % 4)
    img = Image(17, 17)
    if frame < 22:
        state = (frame - 16) % 3
        img.fill(0, 0, 17, 17, (226, 228, 236))
        img.glyph(GLYPHS['grip'], 5, 6, (DARK, TEXT, ACCENT)[state])
    else:
        img.fill(0, 0, 17, 17, (236, 236, 236))
    return img


def track(vertical):
    def paint(frame):
        img = Image(17, 17, (244, 243, 246) if frame != 2 else (236, 236, 236))
        if vertical:
            img.fill(0, 0, 1, 17, SHADOW)
            img.fill(16, 0, 17, 17, SHADOW)
        else:
            img.fill(0, 0, 17, 1, SHADOW)
            img.fill(0, 16, 17, 17, SHADOW)
        return img
    return paint


def thumb(w, h, vertical):
    def paint(frame):
        img = Image(w, h)
        base = ((200, 208, 226), (150, 170, 210), (176, 196, 236))[frame]
        if vertical:
            for x in range(w):
                img.fill(x, 0, x + 1, h, mix(shade(base, 20), shade(base, -16), x / (w - 1)))
        else:
            img.vgradient(0, 0, w, h, shade(base, 20), shade(base, -16))
        img.frame(0, 0, w, h, DARK)
        img.cut_corners(2)
        cx, cy = w // 2, h // 2
        for i in (-2, 0, 2):
            if vertical:
                img.fill(cx - 3, cy + i, cx + 4, cy + i + 1, DARK)
            else:
                img.fill(cx + i, cy - 3, cx + i + 1, cy + 4, DARK)
        return img
    return paint


def menu_item(frame):
    img = Image(40, 20, (250, 249, 251))
    img.fill(0, 0, 24, 20, (232, 230, 238))
    if frame == 1:
        img.fill(26, 9, 40, 10, SHADOW)
        img.fill(26, 10, 40, 11, LIGHT)
    elif frame == 3:
        img.vgradient(0, 0, 40, 20, (214, 226, 246), (184, 204, 238))
        img.frame(0, 0, 40, 20, ACCENT)
    return img


def menu_background(_):
    img = Image(32, 32, (250, 249, 251))
    img.frame(0, 0, 32, 32, DARK)
    img.frame(1, 1, 31, 31, LIGHT)
    img.frame(2, 2, 30, 30, (250, 249, 251))
    img.fill(3, 3, 21, 29, (232, 230, 238))
    return img


def extra(frame):
    img = Image(16, 16)
    if frame < 4:
        img.glyph(GLYPHS['down'], 4, 6, ((TEXT, TEXT, (170, 170, 176), ACCENT)[frame]))
    else:
        for i in range(3):
            for j in range(i + 1):
                img.fill(12 - 4 * j, 4 + 4 * i, 14 - 4 * j, 6 + 4 * i, SHADOW)
    return img


def progress(frame):
    img = Image(20, 16, FACE if frame == 0 else (90, 160, 90))
    img.frame(0, 0, 20, 16, SHADOW)
    img.cut_corners(2)
    return img


def progress_chunk(_):
    img = Image(8, 12)
    img.vgradient(0, 0, 8, 12, (120, 200, 120), (60, 140, 60))
    img.fill(7, 0, 8, 12, MAGENTA)
    return img


def status_bar(frame):
    img = Image(10, 20, FACE)
    img.frame(0, 0, 10, 20, SHADOW if frame != 2 else DARK)
    return img


def header(frame):
    img = Image(20, 20)
    base = ((244, 243, 246), (214, 212, 220), (236, 236, 236), (250, 252, 255), (244, 243, 246))[frame]
    img.vgradient(0, 0, 20, 20, LIGHT, base)
    img.fill(0, 19, 20, 20, SHADOW)
    img.fill(19, 3, 20, 17, SHADOW)
    return img


def track_thumb(w, h):
    def paint(frame):
        img = Image(w, h)
        base = ((200, 208, 226), (150, 170, 210), (236, 236, 236), (176, 196, 236), (200, 208, 226))[frame]
        img.fill(1, 1, w - 1, h - 1, base)
        img.frame(1, 1, w - 1, h - 1, DARK)
        return img
    return paint


def updown(glyph_pair):
    def paint(frame):
        return arrow_box(glyph_pair[frame // 4], 16)(frame % 4)
    return paint


def updown_glyph(glyph_pair):
    def paint(frame):
        img = Image(16, 16)
        rows = GLYPHS[glyph_pair[frame // 4]]
        img.glyph(rows, (16 - len(rows[0])) // 2, (16 - len(rows)) // 2, (170, 170, 176) if frame % 4 == 2 else TEXT)
        return img
    return paint


def mdi_button(frame):
    img = Image(16, 16)
    state = frame % 4
    base = ((226, 228, 236), (190, 196, 214), (238, 238, 240), (210, 222, 244))[state]
    img.fill(1, 1, 15, 15, base)
    img.frame(1, 1, 15, 15, SHADOW)
    name = ('min', 'restore', 'close')[frame // 4]
    img.glyph(GLYPHS[name], 4, 4, TEXT)
    return img


# --------------------------------------------------------- the skin table

class Strip:
    """An image of equal frames side by side (or stacked)."""

    def __init__(self, file, frames, size, painter, stacked=False):
        self.file, self.frames, self.size, self.painter, self.stacked = file, frames, size, painter, stacked

    def image(self, pattern):
        fw, fh = self.size
        n = self.frames
        img = Image(fw, fh * n) if self.stacked else Image(fw * n, fh)
        for k in range(n):
            frame = pattern_frame(self, k) if pattern else self.painter(k)
            assert (frame.w, frame.h) == (fw, fh), (self.file, k)
            img.paste(frame, 0 if self.stacked else k * fw, k * fh if self.stacked else 0)
        return img


def pattern_frame(strip, k):
    """A flat colour per frame, the margin bands a shade darker, one
    marker pixel at each corner of the frame; magenta stays where the
    designed frame has it."""
    fw, fh = strip.size
    designed = strip.painter(k)
    index = STRIPS.index(strip)
    colour = ((index * 37 + 40) % 200 + 30, (k * 53 + 60) % 200 + 30, (index * 11 + k * 29) % 200 + 30)
    img = Image(fw, fh, colour)
    band = shade(colour, -24)
    m = MARGINS.get(strip.file, (0, 0, 0, 0))
    img.fill(0, 0, m[0], fh, band)
    img.fill(0, 0, fw, m[1], band)
    img.fill(fw - m[2], 0, fw, fh, band)
    img.fill(0, fh - m[3], fw, fh, band)
    for x, y in ((0, 0), (fw - 1, 0), (0, fh - 1), (fw - 1, fh - 1)):
        img.set(x, y, shade(colour, 48))
    for y in range(fh):
        for x in range(fw):
            if designed.get(x, y) == MAGENTA:
                img.set(x, y, MAGENTA)
    return img


STRIPS = [
    Strip('top.bmp', 2, (120, 26), caption, stacked=True),
    Strip('left.bmp', 2, (4, 60), lambda k: border_side(k, right=False)),
    Strip('right.bmp', 2, (4, 60), lambda k: border_side(k, right=True)),
    Strip('bottom.bmp', 2, (40, 4), bottom_edge, stacked=True),
    Strip('textback.bmp', 2, (40, 20), text_plate, stacked=True),
    Strip('close.bmp', 6, (21, 21), caption_button('close')),
    Strip('max.bmp', 6, (21, 21), caption_button('max')),
    Strip('min.bmp', 6, (21, 21), caption_button('min')),
    Strip('restore.bmp', 6, (21, 21), caption_button('restore')),
    Strip('button.bmp', 5, (30, 24), push_button),
    Strip('check.bmp', 12, (13, 13), check_box),
    Strip('radio.bmp', 8, (13, 13), radio_button),
    Strip('tabs.bmp', 5, (40, 22), tab),
    Strip('tabpane.bmp', 1, (40, 40), tab_pane),
    Strip('combo.bmp', 4, (17, 17), combo_button),
    Strip('scrollbar.bmp', 23, (17, 17), scrollbar),
    Strip('hscroll.bmp', 4, (17, 17), track(False)),
    Strip('vscroll.bmp', 4, (17, 17), track(True)),
    Strip('hthumb.bmp', 3, (24, 17), thumb(24, 17, False)),
    Strip('vthumb.bmp', 3, (17, 24), thumb(17, 24, True)),
    Strip('menuitem.bmp', 5, (40, 20), menu_item),
    Strip('menubg.bmp', 1, (32, 32), menu_background),
    Strip('extra.bmp', 5, (16, 16), extra),
    Strip('progress.bmp', 2, (20, 16), progress),
    Strip('progresschunk.bmp', 1, (8, 12), progress_chunk),
    Strip('statusbar.bmp', 3, (10, 20), status_bar),
    Strip('header.bmp', 5, (20, 20), header),
    Strip('trackthumbh.bmp', 5, (11, 20), track_thumb(11, 20)),
    Strip('trackthumbv.bmp', 5, (20, 11), track_thumb(20, 11)),
    Strip('updownh.bmp', 8, (16, 16), updown(('left', 'right'))),
    Strip('updownv.bmp', 8, (16, 16), updown(('up', 'down'))),
    Strip('updownhglyph.bmp', 8, (16, 16), updown_glyph(('left', 'right'))),
    Strip('updownvglyph.bmp', 8, (16, 16), updown_glyph(('up', 'down'))),
    Strip('mdicontrols.bmp', 12, (16, 16), mdi_button),
]
BY_FILE = {s.file: s for s in STRIPS}

# Nine-slice margins (left, top, right, bottom) of the images that have
# them, as the description gives them; the pattern variant tints them.
MARGINS = {
    'top.bmp': (12, 0, 12, 0),
    'left.bmp': (0, 26, 0, 4),
    'right.bmp': (0, 26, 0, 4),
    'bottom.bmp': (2, 0, 2, 0),
    'button.bmp': (8, 9, 8, 9),
    'tabs.bmp': (4, 4, 4, 2),
    'tabpane.bmp': (4, 4, 4, 4),
    'hscroll.bmp': (2, 2, 2, 2),
    'vscroll.bmp': (2, 2, 2, 2),
    'hthumb.bmp': (4, 2, 4, 2),
    'vthumb.bmp': (2, 4, 2, 4),
    'menuitem.bmp': (24, 2, 2, 2),
    'menubg.bmp': (3, 3, 3, 3),
    'progress.bmp': (3, 3, 3, 3),
    'statusbar.bmp': (2, 2, 2, 2),
    'header.bmp': (3, 3, 3, 3),
    'updownh.bmp': (2, 2, 2, 2),
    'updownv.bmp': (2, 2, 2, 2),
}


def img(file):
    assert file in BY_FILE, file
    return file


def frames(file):
    return BY_FILE[file].frames


def margins(file, keys=('LeftWidth', 'TopHeight', 'RightWidth', 'BottomHeight')):
    return list(zip(keys, MARGINS[file]))


def side(name, file):
    left, top, right, bottom = MARGINS[file]
    first, second = (top, bottom) if name in ('Left', 'Right') else (left, right)
    return [(name, img(file)), (name + 'TopHeight', first), (name + 'BotHeight', second),
            (name + 'Frame', frames(file)), (name + 'Stretch', 1), (name + 'Trans', 1 if name in ('Left', 'Right') else 0)]


def caption_buttons():
    rows = [(0, 1, 25, 0, 0, 'close.bmp'), (1, 1, 48, 6, 2, 'max.bmp'), (2, 1, 71, 6, 0, 'min.bmp'),
            (1, 1, 48, 6, 1, 'restore.bmp'), (3, 0, 5, 0, 0, None)]
    sections = []
    for i, (action, align, x, vis, vis1, file) in enumerate(rows):
        keys = [('Action', action), ('Align', align), ('Xcoord', x), ('Ycoord', 3 if file else 5),
                ('Visibility', vis), ('Visibility1', vis1)]
        if file:
            keys += [('frame', frames(file)), ('ButtonImage', img(file))]
        sections.append(('Button%d' % i, keys))
    return sections


COLOURS = [
    ('WindowText', (0, 0, 0)), ('ButtonFace', FACE), ('Scrollbar', FACE), ('HilightText', LIGHT),
    ('Hilight', ACCENT), ('Menubar', FACE), ('Menu', (250, 249, 251)), ('MenuText', (0, 0, 0)),
    ('ButtonText', (0, 0, 0)), ('ButtonHilight', LIGHT), ('Buttonlight', (245, 244, 247)),
    ('ButtonShadow', SHADOW), ('ButtonDkShadow', DARK), ('MenuBarText', (0, 0, 0)),
    ('TitleTextActive', LIGHT), ('TitleTextNoActive', (210, 210, 220)),
]

DESCRIPTION = [
    ('Personality', side('Left', 'left.bmp') + side('Right', 'right.bmp') + side('Top', 'top.bmp') +
     side('Bottom', 'bottom.bmp') +
     [('TextBack', img('textback.bmp')), ('TextShift', 24), ('TextShiftVert', 0), ('TextRightClip', 80),
      ('TextAlignment', 0), ('Textbackground', 0), ('TXTBackleft', 4), ('TXTBackRight', 4)]),
    ('Fonts', [('FontHeight', 14)]),
    ('Colours', [(k, '%d %d %d' % c) for k, c in COLOURS]),
    # "Rightwidth": keys are matched without regard to case.
    ('Buttons', [('Bitmap', img('button.bmp')), ('CheckButton', img('check.bmp')), ('RadioButton', img('radio.bmp')),
                 ('LeftWidth', 8), ('TopHeight', 9), ('Rightwidth', 8), ('BottomHeight', 9), ('Trans', 1), ('Tile', 0),
                 ('NormalColour2', '0 0 0'), ('MouseOverColour2', '0 0 128'), ('PressedColour2', '0 0 0'),
                 ('CheckButtonFrame', frames('check.bmp')), ('RadioButtonFrame', frames('radio.bmp'))]),
    ('; caption buttons: 21 x 21 frames, 6 per strip (1 normal, 2 pressed, 3 hot, 4 disabled or inactive)', None),
    *caption_buttons(),
    ('Tabs', [('Image', img('tabs.bmp')), ('Style', 1), *margins('tabs.bmp'), ('Trans', 1), ('Tile', 0),
              ('NormalColour2', '0 0 0'), ('MouseOverColour2', '0 0 128')]),
    ('Tab.Pane', [('Image', img('tabpane.bmp')), *margins('tabpane.bmp')]),
    ('ComboButton', [('Image', img('combo.bmp')), ('Style', 1), ('Trans', 1)]),
    ('Scrollbar', [('Image', img('scrollbar.bmp')), ('Trans', 1)]),
    ('HorzScroll', [('Image', img('hscroll.bmp')), *margins('hscroll.bmp')]),
    ('VertScroll', [('Image', img('vscroll.bmp')), *margins('vscroll.bmp')]),
    ('HorzScrollThumb', [('Image', img('hthumb.bmp')), ('FrameCount', frames('hthumb.bmp')), *margins('hthumb.bmp'),
                         ('Trans', 1)]),
    ('VertScrollThumb', [('Image', img('vthumb.bmp')), ('FrameCount', frames('vthumb.bmp')), *margins('vthumb.bmp'),
                         ('Trans', 1)]),
    ('MenuItem', [('Image', img('menuitem.bmp')), *margins('menuitem.bmp'), ('Trans', 0), ('Tile', 0)]),
    ('MenuBackground', [('Image', img('menubg.bmp')), *margins('menubg.bmp'), ('Tile', 0)]),
    ('ExtraImages', [('Image', img('extra.bmp')), ('Trans', 1)]),
    ("; sections below are not reached by Velquin's windows; they let test forms exercise the rest of the engine", None),
    ('Progress', [('Bitmap', img('progress.bmp')), ('Style', 0), *margins('progress.bmp'), ('Trans', 1)]),
    ('Progress.Chunk', [('Image', img('progresschunk.bmp')), ('Frame', frames('progresschunk.bmp')), ('Tile', 1)]),
    ('StatusBarEdges', [('Image', img('statusbar.bmp')), *margins('statusbar.bmp'), ('NormalColour2', '0 0 0')]),
    ('Headerbar', [('Image', img('header.bmp')), ('Frame', frames('header.bmp')), *margins('header.bmp')]),
    ('Trackbar.ThumbHorz', [('Image', img('trackthumbh.bmp')), ('Trans', 1)]),
    ('Trackbar.ThumbVert', [('Image', img('trackthumbv.bmp')), ('Trans', 1)]),
    ('UpDown.Horz', [('Image', img('updownh.bmp')), ('GlyphImage', img('updownhglyph.bmp')),
                     *margins('updownh.bmp'), ('Trans', 1)]),
    ('UpDown.Vert', [('Image', img('updownv.bmp')), ('GlyphImage', img('updownvglyph.bmp')),
                     *margins('updownv.bmp'), ('Trans', 1)]),
    ('MDICONTROLS', [('Image', img('mdicontrols.bmp'))]),
]


def description_text():
    lines = ['; Velquin skin description. ASCII, CR LF, no byte-order mark; no remarks after values.']
    for section, keys in DESCRIPTION:
        if keys is None:
            lines.append(section)
            continue
        lines.append('[%s]' % section)
        lines += ['%s=%s' % (k, v) for k, v in keys]
    text = '\r\n'.join(lines) + '\r\n'
    text.encode('ascii')
    return text.encode('ascii')


# ------------------------------------------------- the program's bitmaps

def track_resource(w, h):
    img = Image(w, h, FACE)
    img.frame(0, 0, w, h, SHADOW)
    if w > 2 and h > 2:
        img.fill(1, 1, w - 1, h - 1, (214, 212, 220))
    return img


def menu_glyphs():
    """Restore, maximize, minimize, close: black on white (white = mask)."""
    img = Image(64, 16, LIGHT)
    for i, name in enumerate(('restore', 'max', 'min', 'close')):
        img.glyph(GLYPHS[name], 16 * i + 4, 4, (0, 0, 0))
    return img


# Media-player buttons, left to right, with the colour of their coloured picture.
MP_BUTTONS = [('play', (0, 160, 0)), ('pause', (200, 150, 0)), ('stop', (200, 0, 0)),
              ('next', (0, 96, 200)), ('prev', (0, 96, 200)), ('step', (0, 128, 128)),
              ('back', (0, 128, 128)), ('record', (220, 0, 0)), ('eject', (110, 0, 170))]
OLIVE = (128, 128, 0)  # transparent colour of the media-player pictures


def mp_shape(name, img, x, y, c):
    """One button's symbol on a 16 x 12 picture, moved by (x, y)."""
    def right(x0, y0, h):
        for i in range(h):
            img.fill(x + x0, y + y0 + i, x + x0 + min(i, h - 1 - i) + 1, y + y0 + i + 1, c)

    def left(x0, y0, h):
        w = h // 2 + 1
        for i in range(h):
            img.fill(x + x0 + w - min(i, h - 1 - i) - 1, y + y0 + i, x + x0 + w, y + y0 + i + 1, c)

    def bar(x0, y0, x1, y1):
        img.fill(x + x0, y + y0, x + x1, y + y1, c)

    if name == 'play':
        right(5, 1, 11)
    elif name == 'pause':
        bar(4, 1, 7, 12)
        bar(9, 1, 12, 12)
    elif name == 'stop':
        bar(3, 1, 13, 11)
    elif name == 'next':
        right(3, 1, 11)
        bar(10, 1, 12, 12)
    elif name == 'prev':
        bar(4, 1, 6, 12)
        left(7, 1, 11)
    elif name == 'step':
        right(3, 2, 9)
        right(8, 2, 9)
    elif name == 'back':
        left(3, 2, 9)
        left(8, 2, 9)
    elif name == 'record':
        for dy in range(-4, 5):
            half = int((20.25 - dy * dy) ** 0.5)
            img.fill(x + 8 - half, y + 6 + dy, x + 8 + half + 1, y + 7 + dy, c)
    elif name == 'eject':
        for i in range(6):
            img.fill(x + 8 - i, y + 1 + i, x + 9 + i, y + 2 + i, c)
        bar(2, 8, 15, 11)


def media_player_glyphs():
    """File name -> picture: enabled (black), disabled (grey with a white
    shadow) and coloured, for each button, on olive."""
    pictures = {}
    for name, colour in MP_BUTTONS:
        enabled, disabled, coloured = Image(16, 12, OLIVE), Image(16, 12, OLIVE), Image(16, 12, OLIVE)
        mp_shape(name, enabled, 0, 0, (0, 0, 0))
        mp_shape(name, disabled, 1, 1, LIGHT)
        mp_shape(name, disabled, 0, 0, (128, 128, 128))
        mp_shape(name, coloured, 0, 0, colour)
        for prefix, img in (('en', enabled), ('di', disabled), ('cl', coloured)):
            pictures['%s_mp%s.bmp' % (prefix, name)] = img
    return pictures


# ---------------------------------------------------------------- LZHUF

N, F, THRESHOLD = 4096, 60, 2
N_CHAR = 256 - THRESHOLD + F
T = N_CHAR * 2 - 1
R = T - 1
MAX_FREQ = 0x8000
# Upper six position bits: the first byte's prefix code and its length.
P_LEN = [3] + [4] * 3 + [5] * 8 + [6] * 12 + [7] * 24 + [8] * 16
P_CODE = ([0x00] + [0x20 + 0x10 * i for i in range(3)] + [0x50 + 8 * i for i in range(8)] +
          [0x90 + 4 * i for i in range(12)] + [0xC0 + 2 * i for i in range(24)] + [0xF0 + i for i in range(16)])
D_CODE = [u for u in range(64) for _ in range(1 << (8 - P_LEN[u]))]
D_LEN = [P_LEN[u] for u in range(64) for _ in range(1 << (8 - P_LEN[u]))]


class Tree:
    """The adaptive Huffman tree, updated alike when coding and decoding."""

    def __init__(self):
        self.freq = [0] * (T + 1)
        self.prnt = [0] * (T + N_CHAR)
        self.son = [0] * T
        for i in range(N_CHAR):
            self.freq[i] = 1
            self.son[i] = i + T
            self.prnt[i + T] = i
        i = 0
        for j in range(N_CHAR, T):
            self.freq[j] = self.freq[i] + self.freq[i + 1]
            self.son[j] = i
            self.prnt[i] = self.prnt[i + 1] = j
            i += 2
        self.freq[T] = 0xFFFF
        self.prnt[R] = 0

    def rebuild(self):
        freq, son, prnt = self.freq, self.son, self.prnt
        j = 0
        for i in range(T):
            if son[i] >= T:
                freq[j] = (freq[i] + 1) // 2
                son[j] = son[i]
                j += 1
        i = 0
        for j in range(N_CHAR, T):
            f = freq[i] + freq[i + 1]
            k = j - 1
            while f < freq[k]:
                k -= 1
            k += 1
            freq[k + 1:j + 1] = freq[k:j]
            son[k + 1:j + 1] = son[k:j]
            freq[k] = f
            son[k] = i
            i += 2
        for i in range(T):
            k = son[i]
            prnt[k] = i
            if k < T:
                prnt[k + 1] = i

    def update(self, c):
        if self.freq[R] == MAX_FREQ:
            self.rebuild()
        freq, son, prnt = self.freq, self.son, self.prnt
        c = prnt[c + T]
        while True:
            freq[c] += 1
            k = freq[c]
            l = c + 1
            if k > freq[l]:
                while k > freq[l + 1]:
                    l += 1
                freq[c] = freq[l]
                freq[l] = k
                i = son[c]
                prnt[i] = l
                if i < T:
                    prnt[i + 1] = l
                j = son[l]
                son[l] = i
                prnt[j] = c
                if j < T:
                    prnt[j + 1] = c
                son[c] = j
                c = l
            c = prnt[c]
            if c == 0:
                break

    def code(self, c):
        bits = []
        k = self.prnt[c + T]
        while k != R:
            bits.append(k & 1)
            k = self.prnt[k]
        return bits[::-1]


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, bits):
        for b in bits:
            self.acc = (self.acc << 1) | b
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = self.n = 0

    def put_value(self, count, value):
        self.put([(value >> (count - 1 - i)) & 1 for i in range(count)])

    def flush(self):
        if self.n:
            self.out.append(self.acc << (8 - self.n))
        return bytes(self.out)


def lzhuf_encode(data):
    u = len(data)
    tree = Tree()
    bits = BitWriter()
    # The history the decoder keeps: N - F spaces, then the output.
    hist = b' ' * (N - F) + data
    chains = {}

    def remember(p):
        if p + 3 <= len(hist):
            chain = chains.setdefault(hist[p:p + 3], [])
            chain.append(p)
            if len(chain) > 256:
                del chain[:128]

    for p in range(N - F - 64, N - F):
        remember(p)
    i = 0
    while i < u:
        pos = N - F + i
        best, best_d = 0, 0
        longest = min(F, u - i)
        if longest > THRESHOLD:
            for cand in reversed(chains.get(hist[pos:pos + 3], ())):
                d = pos - cand
                if d > N - F:
                    break
                n = 3
                while n < longest and hist[cand + n] == hist[pos + n]:
                    n += 1
                if n > best:
                    best, best_d = n, d
                    if n == longest:
                        break
        if best > THRESHOLD:
            symbol = 255 - THRESHOLD + best
            bits.put(tree.code(symbol))
            tree.update(symbol)
            p = best_d - 1
            bits.put_value(P_LEN[p >> 6], P_CODE[p >> 6] >> (8 - P_LEN[p >> 6]))
            bits.put_value(6, p & 0x3F)
        else:
            best = 1
            bits.put(tree.code(data[i]))
            tree.update(data[i])
        for k in range(best):
            remember(pos + k)
        i += best
    return struct.pack('<I', u) + bits.flush()


def lzhuf_decode(package):
    (u,) = struct.unpack_from('<I', package)
    u = u - (1 << 32) if u >= 1 << 31 else u
    code = package[4:]
    state = {'at': 0, 'buf': 0, 'len': 0}

    def fill():
        while state['len'] <= 8:
            b = code[state['at']] if state['at'] < len(code) else 0
            state['at'] += 1
            state['buf'] |= b << (8 - state['len'])
            state['len'] += 8

    def bit():
        fill()
        b = (state['buf'] >> 15) & 1
        state['buf'] = (state['buf'] << 1) & 0xFFFF
        state['len'] -= 1
        return b

    def byte():
        fill()
        b = (state['buf'] >> 8) & 0xFF
        state['buf'] = (state['buf'] << 8) & 0xFFFF
        state['len'] -= 8
        return b

    tree = Tree()
    text = bytearray(N + F - 1)
    text[:N - F] = b' ' * (N - F)
    r = N - F
    out = bytearray()
    while len(out) < u:
        c = tree.son[R]
        while c < T:
            c = tree.son[c + bit()]
        c -= T
        tree.update(c)
        if c < 256:
            out.append(c)
            text[r] = c
            r = (r + 1) & (N - 1)
            continue
        i = byte()
        upper = D_CODE[i] << 6
        for _ in range(D_LEN[i] - 2):
            i = (i << 1) + bit()
        p = upper | (i & 0x3F)
        start = (r - p - 1) & (N - 1)
        for k in range(c - 255 + THRESHOLD):
            b = text[(start + k) & (N - 1)]
            out.append(b)
            text[r] = b
            r = (r + 1) & (N - 1)
    return bytes(out)


# ---------------------------------------------------------------- packing

def unpacked_image(members):
    names = b''.join(name.lower().encode('ascii') + b'\r\n' for name, _ in members)
    sizes = b''.join(struct.pack('<i', len(data)) for _, data in members)
    header = struct.pack('<ii', 20000, len(names)) + bytes(8)
    return header + names + sizes + b''.join(data for _, data in members)


def build(variant):
    members = [('velquin.ini', description_text())]
    members += [(s.file, bmp24(s.image(variant == 'pattern'))) for s in STRIPS]
    image = unpacked_image(members)
    package = lzhuf_encode(image)
    if lzhuf_decode(package) != image:
        sys.exit('mkskin: the package does not decode to its image')
    manifest = ['unpacked %d %08x' % (len(image), zlib.crc32(image))]
    manifest += ['%s %d %08x' % (name, len(data), zlib.crc32(data)) for name, data in members]
    return package, ('\n'.join(manifest) + '\n').encode('ascii')


def outputs(variant):
    name = 'velquin' if variant == 'production' else 'pattern'
    package, manifest = build(variant)
    files = {
        (ROOT / 'forms' / 'velquin.skn') if variant == 'production' else (ROOT / 'tests' / 'skin' / 'pattern.skn'): package,
        ROOT / 'tests' / 'skin' / (name + '-manifest.txt'): manifest,
    }
    if variant == 'production':
        files[ROOT / 'forms' / 'skintrack.bmp'] = bmp24(track_resource(16, 4))
        files[ROOT / 'forms' / 'skintrackvert.bmp'] = bmp24(track_resource(4, 16))
        files[ROOT / 'forms' / 'skinmenuglyphs.bmp'] = bmp1(menu_glyphs())
        for file, img in media_player_glyphs().items():
            files[ROOT / 'forms' / 'mplayer' / file] = bmp24(img)
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--variant', choices=('production', 'pattern'), default='production')
    parser.add_argument('--check', action='store_true', help='compare with the files in the tree')
    args = parser.parse_args()
    differ = []
    for path, data in outputs(args.variant).items():
        if args.check:
            if not path.exists() or path.read_bytes() != data:
                differ.append(path)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
            print('%s: %d bytes' % (path.relative_to(ROOT), len(data)))
    if differ:
        sys.exit('mkskin: out of date: ' + ', '.join(str(p.relative_to(ROOT)) for p in differ))


if __name__ == '__main__':
    main()
