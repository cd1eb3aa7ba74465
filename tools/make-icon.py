#!/usr/bin/env python3
"""Draws the programs' icons (a speech bubble) as .ico files."""
import struct
import sys


def bubble(size, body, mark):
    px = []
    for y in range(size):
        row = []
        for x in range(size):
            fx, fy = (x + 0.5) / size, (y + 0.5) / size
            inside = ((fx - 0.5) / 0.46) ** 2 + ((fy - 0.42) / 0.36) ** 2 <= 1.0
            tail = 0.22 <= fx <= 0.42 and 0.7 <= fy <= 0.95 and fx - 0.22 <= (0.95 - fy) * 0.9
            if inside or tail:
                lines = any(abs(fy - ly) < 0.045 and 0.28 <= fx <= 0.72 - (i * 0.12) for i, ly in enumerate((0.32, 0.44, 0.56)))
                row.append(mark if lines else body)
            else:
                row.append(None)
        px.append(row)
    return px


def image(size, body, mark):
    px = bubble(size, body, mark)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b''.join(bytes((c[2], c[1], c[0], 255)) if c else b'\0\0\0\0' for row in reversed(px) for c in row)
    stride = ((size + 31) // 32) * 4
    mask = b''
    for row in reversed(px):
        out = bytearray(stride)
        for x, c in enumerate(row):
            if c is None:
                out[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(out)
    return header + xor + mask


def ico(path, body, mark):
    images = [(s, image(s, body, mark)) for s in (16, 32, 48)]
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in images:
        data += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b''.join(img for _, img in images)
    open(path, 'wb').write(data)


ico(sys.argv[1], (0x1E, 0x78, 0xD2), (0xFF, 0xFF, 0xFF))
ico(sys.argv[2], (0x2E, 0x9E, 0x5A), (0xFF, 0xFF, 0xFF))
