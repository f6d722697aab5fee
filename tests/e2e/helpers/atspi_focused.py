#!/usr/bin/python3
"""Exit 0 when the keyboard focus of the running Ordella is on a widget of ROLE that is on screen.

atspi_focused.py ROLE        (ROLE as the accessibility bus names it: "text" for an entry field, ...)
"""
import sys

import pyatspi


def focused(node, role, depth=0):
    if depth > 40:
        return False
    try:
        state = node.getState()
        if depth > 0 and not state.contains(pyatspi.STATE_SHOWING):
            return False
        if node.getRoleName() == role and state.contains(pyatspi.STATE_FOCUSED):
            return True
        # The item lists of combo boxes hold thousands of entries and never the focus of a field.
        if node.getRoleName() == "combo box":
            return False
        children = list(node)
    except Exception:
        return False
    return any(child is not None and focused(child, role, depth + 1) for child in children)


def main():
    role = sys.argv[1]
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and (app.name or "") == "Ordella" and focused(app, role):
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
