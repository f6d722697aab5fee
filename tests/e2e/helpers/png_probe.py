#!/usr/bin/env python3
"""png_probe.py: pixels of screenshots from screenshot.sh (RGB, filter 0 on every row).

  png_probe.py pixel SHOT.png X Y              "r g b" of one pixel
  png_probe.py column SHOT.png X Y0 Y1         pixels of column X in rows Y0..Y1 in the brand colours
  png_probe.py brand SHOT.png X Y              exit status 0 when that pixel is in the brand colours
  png_probe.py columns SHOT.png Y0 Y1 X...     the same for each column, on one line
  png_probe.py gray SHOT.png X Y W H           pixels of the rectangle in a mid gray
  png_probe.py differ A.png B.png X Y W H      pixels of the rectangle that differ between the two shots
  png_probe.py dim SHOT.png X Y W H            pixels of the rectangle whose red channel is at most 200
"""
import struct
import sys
import zlib


def load(path):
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

    def pixel(x, y):
        at = y * stride + 1 + 3 * x
        return tuple(raw[at:at + 3])

    return pixel


def branded(r, g, b):
    """Between the two brand colours (250, 14, 85) and (97, 22, 219), also dimmed by antialiasing or
    opacity: little green, much red or blue. Neither white nor black nor the grays between."""
    return g < 80 and max(r, b) > 80


def main(argv):
    command = argv[1]
    if command == "pixel":
        pixel = load(argv[2])
        print(*pixel(int(argv[3]), int(argv[4])))
    elif command == "brand":
        pixel = load(argv[2])
        p = pixel(int(argv[3]), int(argv[4]))
        print(*p)
        sys.exit(0 if branded(*p) else 1)
    elif command == "column":
        pixel = load(argv[2])
        x, y0, y1 = map(int, argv[3:6])
        print(sum(1 for y in range(y0, y1 + 1) if branded(*pixel(x, y))))
    elif command == "columns":
        pixel = load(argv[2])
        y0, y1 = int(argv[3]), int(argv[4])
        print(*(sum(1 for y in range(y0, y1 + 1) if branded(*pixel(int(x), y))) for x in argv[5:]))
    elif command == "gray":
        pixel = load(argv[2])
        x0, y0, w, h = map(int, argv[3:7])
        print(sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w)
                  if max(pixel(x, y)) - min(pixel(x, y)) < 24 and 60 < pixel(x, y)[0] < 230))
    elif command == "differ":
        a, b = load(argv[2]), load(argv[3])
        x0, y0, w, h = map(int, argv[4:8])
        print(sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if a(x, y) != b(x, y)))
    elif command == "dim":
        pixel = load(argv[2])
        x0, y0, w, h = map(int, argv[3:7])
        print(sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if pixel(x, y)[0] <= 200))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
