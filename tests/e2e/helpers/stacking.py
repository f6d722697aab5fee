#!/usr/bin/env python3
"""stacking.py UPPER LOWER: exit status 0 when window UPPER is stacked above window LOWER on the screen,
1 when below. Each window counts as the top-level window holding it (a managed window sits in the
window manager's frame), placed as the X server stacks the root window's children, bottom first."""
import ctypes
import sys

xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                            ctypes.POINTER(ctypes.c_uint)]
xlib.XFree.argtypes = [ctypes.c_void_p]

display = ctypes.c_void_p(xlib.XOpenDisplay(None))
if not display:
    sys.exit("no X display")
root = xlib.XDefaultRootWindow(display)


def query(window):
    root_return, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not xlib.XQueryTree(display, window, ctypes.byref(root_return), ctypes.byref(parent), ctypes.byref(children),
                           ctypes.byref(count)):
        sys.exit("no window 0x%x" % window)
    listed = [children[i] for i in range(count.value)]
    if children:
        xlib.XFree(children)
    return parent.value, listed


def top_level(window):
    while True:
        parent, _ = query(window)
        if parent == root:
            return window
        window = parent


upper, lower = (top_level(int(w, 0)) for w in sys.argv[1:3])
_, order = query(root)  # bottom-most first
print("stacked at %d and %d of %d" % (order.index(upper), order.index(lower), len(order)))
sys.exit(0 if order.index(upper) > order.index(lower) else 1)
