#!/usr/bin/env python3
"""colour_box.py SHOT.png X Y W H red|blue: where pixels of that colour lie inside the rectangle of a
screenshot from screenshot.sh (RGB, filter 0 on every row). Prints "count left top right bottom
cx cy", the last two the centre of the topmost band (30 pixels high) of such pixels; zeros when
there are none."""
import struct
import sys
import zlib

path, x0, y0, w, h, kind = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
data = open(path, "rb").read()
pos, idat, width = 8, b"", 0
while pos < len(data):
    n, chunk = struct.unpack(">I4s", data[pos:pos + 8])
    if chunk == b"IHDR":
        width = struct.unpack(">I", data[pos + 8:pos + 12])[0]
    elif chunk == b"IDAT":
        idat += data[pos + 8:pos + 8 + n]
    pos += 12 + n
raw = zlib.decompress(idat)
stride = 1 + 3 * width


def wanted(r, g, b):
    if kind == "red":  # the error colour (255, 59, 48) and its anti-aliased core
        return r > 200 and g < 110 and b < 110
    return r < 40 and 100 < g < 150 and b > 220  # the link blue (0, 122, 255)


points = []
for y in range(y0, y0 + h):
    row = raw[y * stride + 1:(y + 1) * stride]
    for x in range(x0, x0 + w):
        if wanted(*row[3 * x:3 * x + 3]):
            points.append((x, y))
if not points:
    print("0 0 0 0 0 0 0")
    sys.exit(0)
xs = [p[0] for p in points]
ys = [p[1] for p in points]
band = [p for p in points if p[1] < min(ys) + 30]
print(len(points), min(xs), min(ys), max(xs), max(ys),
      sum(p[0] for p in band) // len(band), sum(p[1] for p in band) // len(band))
