#!/usr/bin/env python3
"""Stands in for `tarncli --session` in the GUI tests.

Speaks the session protocol on standard input and output ("run C P O" LF and C + P + O bytes in,
"done S N" LF and N bytes out) and answers each request with one run of the program named by
SESSION_TOOL_PROGRAM (the fake tool, which knows no session of its own), given the request's
three strings as its arguments. Started without --session it becomes that program (single runs
such as the login check). Each session start adds a line "session <pid>" to
$FAKE_TOOL_DIR/sessions when that is set, and each request read a line
"request <parameter string>". Requests whose parameter string starts with one of these words
misbehave on purpose:
  crash      the session dies by SIGKILL without answering
  hang       no answer, ever; hang_stubborn also ignores SIGTERM
  flood      an answer announced far beyond every bound, then bytes without end
  exit7      an answer with exit status 7 and no "error: " line
"""

import os
import signal
import subprocess
import sys
import time

program = os.environ["SESSION_TOOL_PROGRAM"]
if len(sys.argv) < 2 or sys.argv[1] != "--session":
    os.execv(program, [program] + sys.argv[1:])

log_dir = os.environ.get("FAKE_TOOL_DIR")


def note(text):
    if not log_dir:
        return
    try:
        with open(os.path.join(log_dir, "sessions"), "ab") as f:
            f.write(text + b"\n")
    except OSError:
        pass  # a folder of an earlier test that is gone


note(b"session %d" % os.getpid())

given = sys.stdin.buffer
out = sys.stdout.buffer


def answer(status, body):
    out.write(b"done %d %d\n" % (status, len(body)) + body)
    out.flush()


def malformed():
    answer(2, b"error: malformed request\r\n")
    sys.exit(2)


while True:
    line = given.readline()
    if not line:
        sys.exit(0)
    parts = line.split(b" ")
    if not line.endswith(b"\n") or len(parts) != 4 or parts[0] != b"run":
        malformed()
    try:
        sizes = [int(p) for p in parts[1:]]
    except ValueError:
        malformed()
    data = given.read(sum(sizes))
    if len(data) != sum(sizes):
        malformed()
    command = data[: sizes[0]]
    params = data[sizes[0] : sizes[0] + sizes[1]]
    options = data[sizes[0] + sizes[1] :]
    note(b"request " + params)
    if params.startswith(b"crash"):
        os.kill(os.getpid(), signal.SIGKILL)
    if params.startswith(b"hang"):
        if params.startswith(b"hang_stubborn"):
            signal.signal(signal.SIGTERM, signal.SIG_IGN)
        time.sleep(60)
        sys.exit(0)
    if params.startswith(b"flood"):
        out.write(b"done 0 999999999999\n")
        while True:
            out.write(b"flood line\r\n" * 1000)
    if params.startswith(b"exit7"):
        answer(7, b"run: exit7\r\n")
        continue
    run = subprocess.run(
        [program, command, params, options], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE
    )
    answer(run.returncode, run.stdout)
