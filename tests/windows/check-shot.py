#!/usr/bin/env python3
"""Reads a screenshot hostsim.exe took under Wine (an 8-bit RGB or RGBA PNG)
and says whether it shows the toolkit's Windows controls: a window drawn on
the black Xvfb root, in the system's 3D face colour (the dialog and button
background), with text and edges in many other colours. Prints the figures;
exit status 0 when they hold, 1 otherwise.
Usage: check-shot.py FILE.png"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, b"", None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"unexpected PNG format depth {depth} colour {colour}")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, bpp, rows


def main():
    width, height, bpp, rows = read_png(sys.argv[1])
    total = lit = face = 0
    colours = set()
    for row in rows:
        for x in range(0, len(row), bpp * 2):  # every second pixel is plenty
            r, g, b = row[x], row[x + 1], row[x + 2]
            total += 1
            if r or g or b:
                lit += 1
            # The 3D face colour: a light neutral grey (240 in Wine's default scheme).
            if r == g == b and 200 <= r <= 245:
                face += 1
            colours.add((r, g, b))
    lit_share, face_share = lit / total, face / total
    ok = lit_share > 0.02 and face_share > 0.01 and len(colours) >= 16
    print(f"{sys.argv[1]}: {width}x{height}, window area {lit_share:.1%}, face colour "
          f"{face_share:.1%}, {len(colours)} colours: {'shows windows' if ok else 'NOT as expected'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
