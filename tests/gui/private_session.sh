#!/bin/sh
# Runs a program on a virtual display with a session bus of its own, and a runtime folder of its
# own: the accessibility bus puts its socket there (else in ~/.cache/at-spi, where every session
# of the user, and every other test run at the same time, would share one socket).
#   private_session.sh PROGRAM ARGS...
set -eu
runtime="$(mktemp -d "${TMPDIR:-/tmp}/tarn-session.XXXXXX")"
chmod 700 "$runtime"
status=0
XDG_RUNTIME_DIR="$runtime" dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$@" ||
  status=$?
rm -rf "$runtime"
exit "$status"
