#!/usr/bin/env python3
"""Fills the binary properties of form descriptions from picture files.

A property line preceded by a comment
    // data: banner.jpg as TJPEGImage      (a picture: class name first)
    // data: toolbar.bmp                   (raw file bytes)
    // data: velquin.skn sized             (int32 LE byte count, then the bytes)
gets the file's bytes (from forms/) as {hex}, 64 digits per line.
Usage: embed-form-data.py forms/TfrmSkype_Main.txt [...]
"""
import pathlib
import re
import sys

FORMS = pathlib.Path(__file__).resolve().parent.parent / 'forms'
MARK = re.compile(r'^(\s*)// data: (\S+)(?: as (\w+))?( sized)?\s*$')
PROP = re.compile(r'^(\s*)([\w.]+) = \{')


def hex_block(data, indent):
    digits = data.hex().upper()
    lines = [digits[i:i + 64] for i in range(0, len(digits), 64)] or ['']
    pad = indent + '  '
    return '{\n' + '\n'.join(pad + line for line in lines) + '}'


def fill(path):
    text = pathlib.Path(path).read_text(encoding='utf-8').split('\n')
    out, i = [], 0
    while i < len(text):
        line = text[i]
        out.append(line)
        mark = MARK.match(line)
        if mark and i + 1 < len(text) and PROP.match(text[i + 1]):
            indent, name, cls, sized = mark.groups()
            data = (FORMS / name).read_bytes()
            if sized:
                data = len(data).to_bytes(4, 'little') + data
            if cls:
                data = bytes([len(cls)]) + cls.encode('ascii') + data
            prop = PROP.match(text[i + 1])
            i += 1
            while '}' not in text[i]:  # skip the old block
                i += 1
            out.append(f'{prop.group(1)}{prop.group(2)} = ' + hex_block(data, prop.group(1)))
        i += 1
    pathlib.Path(path).write_text('\n'.join(out), encoding='utf-8')


for p in sys.argv[1:]:
    fill(p)
