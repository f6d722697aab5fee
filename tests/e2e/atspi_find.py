#!/usr/bin/python3
"""Finds a widget of the running Ordella through the accessibility bus and prints its centre.

atspi_find.py ROLE NAME [INDEX] [--prefix] [--desc TEXT] [--selected]
  ROLE   the role name ("combo box", "push button", "check box", "label", ...)
  NAME   the accessible name (the widget's text); with --prefix the name only has to start with it
  --selected  only a selected item (a sidebar tab that is shown)
  INDEX  which of the matches on screen, in tree order (0 = first; -1 = last)
Prints "x y w h" of the match (its centre as x y); exit 1 when there is none.
Only widgets with a size on screen count (hidden panes report 0 x 0).
"""
import sys

import pyatspi


def matches(node, role, name, prefix, desc, selected=False):
    try:
        if node.getRoleName() != role:
            return False
        text = node.name or ""
        if prefix and not text.startswith(name):
            return False
        if not prefix and text != name:
            return False
        if desc is not None and (node.description or "") != desc:
            return False
        if selected and not node.getState().contains(pyatspi.STATE_SELECTED):
            return False
        ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return ext.width > 0 and ext.height > 0
    except Exception:
        return False


def walk(node, found, role, name, prefix, desc, selected, depth=0):
    if depth > 30:
        return
    # Hidden panes and lines report no size; nothing below them is on screen.
    if depth > 0:
        try:
            ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if ext.width <= 0 or ext.height <= 0:
                return
        except Exception:
            pass
    if matches(node, role, name, prefix, desc, selected):
        found.append(node)
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        if child is not None:
            walk(child, found, role, name, prefix, desc, selected, depth + 1)


def main():
    args = sys.argv[1:]
    prefix = "--prefix" in args
    selected = "--selected" in args
    desc = None
    if "--desc" in args:
        i = args.index("--desc")
        desc = args[i + 1]
        del args[i:i + 2]
    args = [a for a in args if a not in ("--prefix", "--selected")]
    role, name = args[0], args[1]
    index = int(args[2]) if len(args) > 2 else 0
    found = []
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and (app.name or "") == "Ordella":
            walk(app, found, role, name, prefix, desc, selected)
    if not found or index >= len(found) or index < -len(found):
        return 1
    ext = found[index].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print(ext.x + ext.width // 2, ext.y + ext.height // 2, ext.width, ext.height)
    return 0


if __name__ == "__main__":
    sys.exit(main())
