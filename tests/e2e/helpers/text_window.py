#!/usr/bin/env python3
"""text_window.py OUTPUT_FILE TITLE [--private-selection]: a Tk text window for the selected-text tests.
Its content is mirrored into OUTPUT_FILE every 30 ms. With --private-selection its selection stays its
own (it never claims PRIMARY), as in applications that keep a selection after another one took PRIMARY;
Control+C still copies it to the clipboard."""
import os
import sys
import tkinter as tk

out_path, title = sys.argv[1], sys.argv[2]
private = "--private-selection" in sys.argv[3:]

root = tk.Tk(className="OrdellaE2ETextWindow")
root.title(title)
root.geometry("600x200+150+450")
text = tk.Text(root, font=("DejaVu Sans", 14), undo=False, wrap="word", exportselection=not private)
text.pack(fill="both", expand=True)
last = None


def dump():
    global last
    content = text.get("1.0", "end-1c")
    if content != last:
        with open(out_path + ".tmp", "w", encoding="utf-8") as f:
            f.write(content)
        os.replace(out_path + ".tmp", out_path)
        last = content
    root.after(30, dump)


dump()
root.after(100, text.focus_set)
root.mainloop()
