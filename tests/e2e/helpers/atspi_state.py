#!/usr/bin/python3
"""Reads what the running Ordella shows, through the accessibility bus.

atspi_state.py text NAME
    prints the text held by the text field or editor whose accessible name is NAME (on screen)
atspi_state.py watch OUT SECONDS FINAL NAME LABEL...
    follows the editor NAME and the labels that start with each LABEL until the editor holds FINAL
    alone (or SECONDS pass); each time what is shown changes, one line goes to OUT/states.txt
    ("<label shown 0/1>... | <editor text, line feeds as \\n>") and a screenshot to OUT/state-N.png.
    Exit 1 when FINAL never came.
atspi_state.py find ROLE NAME [INDEX] [--prefix] [--in EDITOR]
    "x y w h" of a widget on screen, as atspi_find.py prints it; the item lists of combo boxes are not
    looked into (the Main tab holds thousands of them, and they are not on screen). With --in, only the
    view holding the editor EDITOR is looked into (a toast's "Error: 500" is not the pane's error row).
"""
import os
import subprocess
import sys
import time

import pyatspi


def showing(node):
    try:
        ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return ext.width > 0 and ext.height > 0 and node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def nodes(node, depth=0, hidden=False):
    """The node and what is below it, without the item lists of combo boxes and (unless `hidden`) without
    hidden panes."""
    if depth > 40:
        return
    yield node
    try:
        if node.getRoleName() == "combo box":
            return
        if depth > 0 and not hidden:
            ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if ext.width <= 0 or ext.height <= 0:
                return
        children = list(node)
    except Exception:
        return
    for child in children:
        if child is not None:
            yield from nodes(child, depth + 1, hidden)


def app():
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and (a.name or "") == "Ordella":
            return a
    return None


def find_text(name):
    a = app()
    if a is None:
        return None
    for n in nodes(a):
        try:
            if n.getRoleName() in ("text", "entry", "password text") and (n.name or "") == name and showing(n):
                return n
        except Exception:
            continue
    return None


def text_of(node):
    t = node.queryText()
    return t.getText(0, -1)


def labels_with(root, prefixes):
    """For each prefix, every label (shown or hidden) below `root` whose name starts with it."""
    found = {p: [] for p in prefixes}
    for n in nodes(root, hidden=True):
        try:
            if n.getRoleName() != "label":
                continue
            name = n.name or ""
        except Exception:
            continue
        for p in prefixes:
            if name.startswith(p):
                found[p].append(n)
    return found


def cmd_text(name):
    node = find_text(name)
    if node is None:
        return 1
    print(text_of(node))
    return 0


def cmd_find(role, name, index, prefix, within=None):
    a = app()
    if within is not None:
        editor = find_text(within)
        a = editor.parent.parent if editor is not None else None
    if a is None:
        return 1
    found = []
    for n in nodes(a):
        try:
            if n.getRoleName() != role:
                continue
            text = n.name or ""
            if (text.startswith(name) if prefix else text == name) and showing(n):
                found.append(n)
        except Exception:
            continue
    if not found or index >= len(found) or index < -len(found):
        return 1
    ext = found[index].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print(ext.x + ext.width // 2, ext.y + ext.height // 2, ext.width, ext.height)
    return 0


def cmd_color(name):
    node = find_text(name)
    if node is None:
        return 1
    attrs = node.queryText().getDefaultAttributes() or ""
    for item in attrs.split(";"):
        key, _, value = item.strip().partition(":")
        if key.strip() == "fg-color":
            print(value.strip().replace(",", " "))
            return 0
    return 1


def cmd_watch(out, seconds, final, name, prefixes):
    os.makedirs(out, exist_ok=True)
    shot = os.path.join(os.environ.get("E2E", ""), "screenshot.sh")
    deadline = time.monotonic() + seconds
    editor = None
    labels = {}
    last = None
    count = 0
    with open(os.path.join(out, "states.txt"), "w") as states:
        while time.monotonic() < deadline:
            try:
                if editor is None:
                    editor = find_text(name)
                    # The view that holds the pane holds the rows too.
                    view = editor.parent.parent if editor is not None else None
                    labels = labels_with(view, prefixes) if view is not None else {}
                if editor is None:
                    time.sleep(0.05)
                    continue
                # A label can be made after the first look (a row built on first use): looked for again.
                if any(not labels[p] for p in prefixes):
                    labels = labels_with(editor.parent.parent, prefixes)
                # The rows and the text are separate queries: a change that lands between them would
                # pair the old rows with the new text. Two reads in a row that agree are one moment.
                seen = None
                while True:
                    flags = ["1" if any(showing(n) for n in labels[p]) else "0" for p in prefixes]
                    text = text_of(editor)
                    if (flags, text) == seen:
                        break
                    seen = (flags, text)
            except Exception:
                editor = None
                continue
            state = " ".join(flags) + " | " + text.replace("\n", "\\n")
            if state != last:
                last = state
                states.write(state + "\n")
                states.flush()
                if os.path.exists(shot):
                    subprocess.Popen(["bash", shot, os.path.join(out, "state-%d.png" % count)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                count += 1
            if text == final and all(f == "0" for f in flags):
                return 0
            time.sleep(0.05)
    return 1


def main():
    args = sys.argv[1:]
    if not args:
        return 2
    if args[0] == "text" and len(args) == 2:
        return cmd_text(args[1])
    if args[0] == "find" and len(args) >= 3:
        prefix = "--prefix" in args
        within = None
        if "--in" in args and args.index("--in") + 1 < len(args):
            at = args.index("--in")
            within = args[at + 1]
            args = args[:at] + args[at + 2:]
        rest = [a for a in args[1:] if a != "--prefix"]
        return cmd_find(rest[0], rest[1], int(rest[2]) if len(rest) > 2 else 0, prefix, within)
    if args[0] == "color" and len(args) == 2:
        return cmd_color(args[1])
    if args[0] == "watch" and len(args) >= 5:
        return cmd_watch(args[1], float(args[2]), args[3], args[4], args[5:])
    return 2


if __name__ == "__main__":
    sys.exit(main())
