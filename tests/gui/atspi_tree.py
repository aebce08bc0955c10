#!/usr/bin/python3
"""Prints what a screen reader finds of one application through the AT-SPI tree.

Usage: atspi_tree.py PID
Walks the accessibility tree of the application with process id PID from its root down, the way
a screen reader or UI automation does (children of each object, nothing else), and prints one
line per object that is showing: its role name and its name, separated by a tab. Ends with exit
status 2 when the application is not (yet) on the accessibility bus.
"""

import sys

import pyatspi

MAX_DEPTH = 60
MAX_OBJECTS = 20000


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    app = None
    for candidate in desktop:
        try:
            if candidate is not None and candidate.get_process_id() == pid:
                app = candidate
                break
        except Exception:  # an application that went away meanwhile
            continue
    if app is None:
        return 2
    seen = 0
    stack = [(app, 0)]
    while stack and seen < MAX_OBJECTS:
        node, depth = stack.pop()
        seen += 1
        try:
            showing = node.getState().contains(pyatspi.STATE_SHOWING)
            if showing or depth == 0:
                print("%s\t%s" % (node.getRoleName(), node.name or ""))
            if depth < MAX_DEPTH and (showing or depth < 2):
                stack.extend((node.getChildAtIndex(i), depth + 1)
                             for i in reversed(range(node.childCount)))
        except Exception:  # an object that went away meanwhile
            continue
    return 0


if __name__ == "__main__":
    sys.exit(main())
