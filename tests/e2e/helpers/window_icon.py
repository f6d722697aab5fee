#!/usr/bin/env python3
"""window_icon.py WINDOW SIDE REFERENCE: exit status 0 when the window's icon (_NET_WM_ICON) holds a
SIDE x SIDE image equal to REFERENCE (SIDE*SIDE non-premultiplied ARGB words, little-endian), pixel for
pixel; 1 otherwise. Prints the sizes the icon holds and how many pixels differ."""
import ctypes
import struct
import sys

xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                    ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong))]
xlib.XFree.argtypes = [ctypes.c_void_p]

window, side, reference = int(sys.argv[1], 0), int(sys.argv[2]), sys.argv[3]
display = ctypes.c_void_p(xlib.XOpenDisplay(None))
if not display:
    sys.exit("no X display")
atom = xlib.XInternAtom(display, b"_NET_WM_ICON", 1)
kind, fmt = ctypes.c_ulong(), ctypes.c_int()
count, after = ctypes.c_ulong(), ctypes.c_ulong()
data = ctypes.POINTER(ctypes.c_ulong)()
words = []
if atom and xlib.XGetWindowProperty(display, window, atom, 0, 1 << 24, 0, 0, ctypes.byref(kind), ctypes.byref(fmt),
                                    ctypes.byref(count), ctypes.byref(after), ctypes.byref(data)) == 0:
    # Format 32 arrives as C longs, one per word.
    words = [data[i] & 0xFFFFFFFF for i in range(count.value)] if fmt.value == 32 else []
    if data:
        xlib.XFree(data)

images, pos = {}, 0
while pos + 2 <= len(words):
    w, h = words[pos], words[pos + 1]
    images[(w, h)] = words[pos + 2:pos + 2 + w * h]
    pos += 2 + w * h
print("icon sizes: " + (" ".join("%dx%d" % s for s in sorted(images)) or "none"))
image = images.get((side, side))
if image is None:
    sys.exit(1)
expected = struct.unpack("<%dI" % (side * side), open(reference, "rb").read())
differ = sum(a != b for a, b in zip(image, expected))
print("%d of %d pixels differ" % (differ, side * side))
sys.exit(0 if differ == 0 and len(image) == len(expected) else 1)
