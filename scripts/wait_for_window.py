#!/usr/bin/python3
"""Waits until a program shows a window of a given name, as a screen reader would find it.

Usage: wait_for_window.py PID NAME SECONDS
Looks through the AT-SPI tree of the application with process id PID (on the session bus; the
program needs its accessibility bridge on, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 for Qt) for a
showing top-level window or dialog named NAME, asking again every 50 ms. Exit status 0 once it is
there, 1 when SECONDS pass first or the program ends.
"""

import os
import sys
import time

import pyatspi

ASK_EVERY_SECONDS = 0.05


def shows_window(pid, name):
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None or app.get_process_id() != pid:
                continue
            for i in range(app.childCount):
                window = app.getChildAtIndex(i)
                if window is not None and window.name == name and \
                        window.getState().contains(pyatspi.STATE_SHOWING):
                    return True
    except Exception:  # the bus or the application not (yet) there
        return False
    return False


def running(pid):
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    pid, name, seconds = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
    end = time.monotonic() + seconds
    while time.monotonic() < end and running(pid):
        if shows_window(pid, name):
            return 0
        time.sleep(ASK_EVERY_SECONDS)
    return 1


if __name__ == "__main__":
    sys.exit(main())
