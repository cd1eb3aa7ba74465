#!/usr/bin/python3
"""Writes a copy of a TrueType font with the Chinese glyphs of another added.

    merge-chinese-glyphs.py <font.ttf> <chinese.ttc> <out.ttf>

This Wine's rich edit draws with glyph indices of the font it is given and
never follows font links, so Chinese in a "Tahoma" rich edit shows as
boxes. The prefix's Tahoma therefore carries the Chinese glyphs itself:
its own glyphs, metrics and bitmap strikes stay as they are, the CJK
ideographs, punctuation, kana and full-width forms it lacks are appended
(without hinting) and mapped.
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

RANGES = [(0x2E80, 0x2FDF), (0x3000, 0x30FF), (0x3100, 0x312F), (0x31C0, 0x31EF), (0x3200, 0x33FF),
          (0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF), (0xFE30, 0xFE4F), (0xFF00, 0xFFEF)]
# OS/2 code page bits: simplified and traditional Chinese.
CODE_PAGES = 1 << 18 | 1 << 20


def main(font_path, chinese_path, out_path):
    font = TTFont(font_path)
    chinese = TTFont(chinese_path, fontNumber=0)
    if font['head'].unitsPerEm != chinese['head'].unitsPerEm:
        sys.exit('the fonts have different units per em')
    present = set(font.getBestCmap())
    wanted = [c for c in chinese.getBestCmap() if c not in present and any(a <= c <= b for a, b in RANGES)]

    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.glyph_names = True
    options.drop_tables += ['FFTM']
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=wanted)
    subsetter.subset(chinese)

    # Appended after the font's own glyphs, whose indices stay valid.
    renamed = {name: 'cjk.' + name for name in chinese.getGlyphOrder() if name != '.notdef'}
    order = font.getGlyphOrder()
    for old, new in renamed.items():
        glyph = chinese['glyf'][old]
        if glyph.isComposite():
            for component in glyph.components:
                component.glyphName = renamed[component.glyphName]
        font['glyf'].glyphs[new] = glyph
        font['hmtx'].metrics[new] = chinese['hmtx'][old]
        order.append(new)
    font.setGlyphOrder(order)
    font['glyf'].glyphOrder = order

    mapping = chinese.getBestCmap()
    for table in font['cmap'].tables:
        if table.isUnicode():
            for code, name in mapping.items():
                if name in renamed and (table.format != 4 or code <= 0xFFFF):
                    table.cmap[code] = renamed[name]
    font['OS/2'].ulCodePageRange1 |= CODE_PAGES
    font['post'].formatType = 3.0  # no glyph names
    font.save(out_path)


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
