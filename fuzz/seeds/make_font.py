#!/usr/bin/env python3
"""Writes a small TrueType font: the font harness's seed (the shipped faces are hundreds of
kilobytes, too large for a fuzzer to vary), with every table the text metrics and the glyph
atlas read: head, hhea, maxp, hmtx, cmap (format 4), loca, glyf (two outlines and a
composite of them) and kern.

    make_font.py OUT.ttf
"""
import struct
import sys


def glyph_triangle(x0, y0, x1, y1):
    # One contour of three on-curve points, coordinates as 16-bit deltas.
    points = [(x0, y0), (x1, y0), ((x0 + x1) // 2, y1)]
    data = struct.pack(">hhhhh", 1, x0, y0, x1, y1)  # contours, bounding box
    data += struct.pack(">H", 2)  # last point of the contour
    data += struct.pack(">H", 0)  # no instructions
    data += bytes([1, 1, 1])  # on-curve, long x and y
    last = 0
    for x, _ in points:
        data += struct.pack(">h", x - last)
        last = x
    last = 0
    for _, y in points:
        data += struct.pack(">h", y - last)
        last = y
    return data


def glyph_composite(first, second, dx):
    data = struct.pack(">hhhhh", -1, 0, 0, 1000, 700)
    # ARG_1_AND_2_ARE_WORDS | ARGS_ARE_XY_VALUES | MORE_COMPONENTS, then the last component.
    data += struct.pack(">HHhh", 0x0001 | 0x0002 | 0x0020, first, 0, 0)
    data += struct.pack(">HHhh", 0x0001 | 0x0002, second, dx, 0)
    return data


def pad(data):
    return data + b"\0" * (-len(data) % 4)


def main():
    glyphs = [b"", glyph_triangle(50, 0, 550, 700), glyph_triangle(0, -200, 500, 500), glyph_composite(1, 2, 450)]
    glyf, offsets = b"", []
    for g in glyphs:
        offsets.append(len(glyf))
        glyf += pad(g)
    offsets.append(len(glyf))
    loca = b"".join(struct.pack(">I", o) for o in offsets)
    count = len(glyphs)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0, -200, -200,
                       1000, 800, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 90, 1000, 0, -200, 1000, 1, 0, 0, 0, 0, 0, 0, 0,
                       count)
    maxp = struct.pack(">IH", 0x00005000, count)
    hmtx = b"".join(struct.pack(">Hh", w, 0) for w in (500, 600, 550, 1000))
    # cmap: one Unicode BMP subtable, format 4: 'A' -> 1, 'B' -> 2, 'C' -> 3, then the end segment.
    starts, ends, deltas = [0x41, 0xFFFF], [0x43, 0xFFFF], [(1 - 0x41) & 0xFFFF, 1]
    seg = len(starts)
    sub = struct.pack(">HHHH", seg * 2, 4, 1, 0)  # searchRange, entrySelector, rangeShift for two segments
    sub += b"".join(struct.pack(">H", e) for e in ends) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s in starts)
    sub += b"".join(struct.pack(">H", d) for d in deltas)
    sub += b"\0\0" * seg
    sub = struct.pack(">HHH", 4, 6 + len(sub), 0) + sub
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    kern = struct.pack(">HHHHHHHHHHHh", 0, 1, 0, 14 + 6, 1, 1, 6, 0, 0, 1, 2, -80)
    tables = {b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx, b"kern": kern,
              b"loca": loca, b"maxp": maxp}
    out = struct.pack(">IHHHH", 0x00010000, len(tables), 128, 3, len(tables) * 16 - 128)
    at = 12 + 16 * len(tables)
    body = b""
    for tag in sorted(tables):
        data = tables[tag]
        out += struct.pack(">4sIII", tag, 0, at + len(body), len(data))
        body += pad(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + body)


if __name__ == "__main__":
    main()
