#!/usr/bin/python3
"""Prints every accessible name and description (tooltips included) of the running Ordella, one a line
("role<TAB>name<TAB>description"), hidden panes included; the item lists of combo boxes are left out."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_state  # noqa: E402


def main():
    a = atspi_state.app()
    if a is None:
        return 1
    for n in atspi_state.nodes(a, hidden=True):
        try:
            name = (n.name or "").replace("\n", " ")
            desc = (n.description or "").replace("\n", " ")
            print(f"{n.getRoleName()}\t{name}\t{desc}")
        except Exception:
            continue
    return 0


if __name__ == "__main__":
    sys.exit(main())
