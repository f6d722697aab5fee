#!/usr/bin/python3
"""Prints the items of the popup menu of the running Ordella that is open now, one name a line.

Qt leaves popup menus out of the application's accessible tree; the menu is reached through the item that
takes the focus when the keyboard moves into it (a Down key press, sent here with xdotool)."""
import subprocess
import sys

import pyatspi
from gi.repository import GLib

found = []


def on_focus(event):
    try:
        src = event.source
        if event.detail1 != 1 or src.getRoleName() not in ("menu item", "check menu item", "radio menu item", "menu"):
            return
        if src.getApplication().name != "Ordella":
            return
        menu = src.parent
        found.extend((child.name or "") for child in menu if child is not None)
    except Exception:
        return
    if found:
        pyatspi.Registry.stop()


def main():
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.timeout_add(300, lambda: subprocess.call(["xdotool", "key", "Down"]) and False)
    GLib.timeout_add(5000, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    for name in found:
        print(name)
    return 0 if found else 1


if __name__ == "__main__":
    sys.exit(main())
