#!/usr/bin/env python3
"""window_shape.py WINDOW X Y: exit status 0 when the point (X, Y), in the window's own coordinates, lies
inside the window's bounding shape (what the X server lets the window cover), 1 when outside."""
import ctypes
import sys

xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
xext = ctypes.cdll.LoadLibrary("libXext.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p


class Rectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


xext.XShapeGetRectangles.restype = ctypes.POINTER(Rectangle)
SHAPE_BOUNDING = 0

window, x, y = int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3])
display = ctypes.c_void_p(xlib.XOpenDisplay(None))
if not display:
    sys.exit("no X display")
count, ordering = ctypes.c_int(), ctypes.c_int()
rects = xext.XShapeGetRectangles(display, ctypes.c_ulong(window), SHAPE_BOUNDING, ctypes.byref(count),
                                 ctypes.byref(ordering))
inside = any(r.x <= x < r.x + r.width and r.y <= y < r.y + r.height for r in (rects[i] for i in range(count.value)))
print("inside" if inside else "outside")
sys.exit(0 if inside else 1)
