#!/usr/bin/env python3
"""Writes the bitmaps and the icon of the controls' test resource library (run once; the
files are kept beside the .rc)."""
import struct


def bmp24(path, w, h, pixel):
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(h - 1, -1, -1):  # bottom-up
        row = b''.join(struct.pack('BBB', *reversed(pixel(x, y))) for x in range(w))
        rows.append(row + b'\0' * (stride - len(row)))
    bits = b''.join(rows)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(bits), 0, 0, 14 + len(info))
    open(path, 'wb').write(head + info + bits)


def bmp8(path, w, h, palette, index):
    """A 256-colour bitmap: palette is a list of 256 (r, g, b)."""
    stride = (w + 3) & ~3
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytes(index(x, y) for x in range(w))
        rows.append(row + b'\0' * (stride - len(row)))
    bits = b''.join(rows)
    table = b''.join(struct.pack('BBBB', b, g, r, 0) for (r, g, b) in palette)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(bits), 2835, 2835, 256, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(table) + len(bits), 0, 0, 14 + len(info) + len(table))
    open(path, 'wb').write(head + info + table + bits)


def ico32(path, size, pixel):
    bits = b''.join(struct.pack('BBBB', b, g, r, a) for y in range(size - 1, -1, -1)
                    for (r, g, b, a) in (pixel(x, y) for x in range(size)))
    mask = b'\0' * (((size + 31) // 32) * 4 * size)
    info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(bits) + len(mask), 0, 0, 0, 0)
    image = info + bits + mask
    head = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), 22)
    open(path, 'wb').write(head + image)


MAGENTA, RED, GREEN, BLUE = (255, 0, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255)
# Left half magenta (transparent), right half red.
bmp24('half_magenta.bmp', 16, 16, lambda x, y: MAGENTA if x < 8 else RED)
for name, colour in (('frame_red.bmp', RED), ('frame_green.bmp', GREEN), ('frame_blue.bmp', BLUE)):
    bmp24(name, 16, 16, lambda x, y, c=colour: c)
# 256 colours: a grey ramp whose entry 200 is a pure orange used for the whole picture.
palette = [(i, i, i) for i in range(256)]
palette[200] = (255, 128, 0)
bmp8('palette_orange.bmp', 16, 16, palette, lambda x, y: 200)
# Marks in four sizes: a low-ink mark (yellow) and an empty mark (red), each with a mask that
# is black where the mark is drawn.
for s, size in enumerate((32, 24, 16, 12)):
    inside = lambda x, y, n=size: 1 <= x < n - 1 and 1 <= y < n - 1
    bmp24('mark_low_%d.bmp' % size, size, size, lambda x, y, f=inside: (255, 255, 0) if f(x, y) else (255, 255, 255))
    bmp24('mark_empty_%d.bmp' % size, size, size, lambda x, y, f=inside: RED if f(x, y) else (255, 255, 255))
    bmp24('mark_mask_%d.bmp' % size, size, size, lambda x, y, f=inside: (0, 0, 0) if f(x, y) else (255, 255, 255))
ico32('green.ico', 16, lambda x, y: (0, 200, 0, 255))
