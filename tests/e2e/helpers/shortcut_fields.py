#!/usr/bin/python3
"""Lists the shortcut recorder fields the running Ordella shows, through the accessibility bus.

shortcut_fields.py
    one line per field on screen, in the editor's order: "x y w h<TAB>text shown<TAB>in view<TAB>top bottom"
    (x y: its centre; in view: 1 when the whole field lies inside every widget above it, i.e. the list is
    scrolled so that it can be clicked, else 0; top bottom: the screen rows where the list shows it)
shortcut_fields.py count
    how many fields there are
Only containers are looked into (not the item lists of combo boxes: the shortcut rows hold thousands).
"""
import sys

import pyatspi

DESCRIPTION = "Captures keyboard or mouse shortcut"
# Roles that may hold a field (or be one); every other node is a leaf here, which keeps the walk short.
CONTAINERS = {"application", "frame", "window", "dialog", "filler", "panel", "layered pane", "scroll pane",
              "viewport", "page tab", "page tab list", "split pane"}


def extents(node):
    try:
        return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except Exception:
        return None


def clipped(view, ext):
    """The part of `view` (top, bottom) that `ext` also covers."""
    if view is None:
        return (ext.y, ext.y + ext.height)
    return (max(view[0], ext.y), min(view[1], ext.y + ext.height))


def walk(node, found, depth=0, view=None):
    if depth > 40:
        return
    try:
        role = node.getRoleName()
    except Exception:
        return
    if role not in CONTAINERS:
        return  # a field is a plain widget ("filler"); nothing else holds one
    ext = extents(node)
    if depth > 0 and ext is not None and (ext.width <= 0 or ext.height <= 0):
        return  # a hidden pane: nothing below it is on screen
    if role == "filler" and ext is not None and (node.description or "") == DESCRIPTION:
        found.append((ext, node.name or "", view))
        return
    if depth > 0 and ext is not None:
        view = clipped(view, ext)
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        if child is not None:
            walk(child, found, depth + 1, view)


def main():
    found = []
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and (app.name or "") == "Ordella":
            walk(app, found)
    if sys.argv[1:] == ["count"]:
        print(len(found))
        return 0
    for ext, name, view in found:
        inside = view is None or (view[0] <= ext.y and ext.y + ext.height <= view[1])
        top, bottom = view if view is not None else (ext.y, ext.y + ext.height)
        print("%d %d %d %d\t%s\t%d\t%d %d" % (ext.x + ext.width // 2, ext.y + ext.height // 2, ext.width, ext.height,
                                              name, inside, top, bottom))
    return 0 if found else 1


if __name__ == "__main__":
    sys.exit(main())
