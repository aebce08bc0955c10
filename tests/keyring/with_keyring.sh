#!/usr/bin/env bash
# Runs a program with a desktop keyring of its own: a private session bus (dbus-run-session) on
# which gnome-keyring-daemon serves the Secret Service, its keyrings in a temporary profile,
# unlocked with a test password. The user's own bus and keyring are never touched.
#   with_keyring.sh PROGRAM ARGS...
set -euo pipefail

if [ -z "${TARN_KEYRING_INSIDE:-}" ]; then
  profile="$(mktemp -d "${TMPDIR:-/tmp}/tarn-keyring-XXXXXX")"
  trap 'rm -rf "$profile"' EXIT
  chmod 700 "$profile"
  mkdir -m 700 "$profile/runtime" "$profile/data"
  status=0
  TARN_KEYRING_INSIDE=1 HOME="$profile" XDG_DATA_HOME="$profile/data" \
    XDG_RUNTIME_DIR="$profile/runtime" dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi

# Under the sanitizers, leaks inside GLib that libsecret causes are not the programs' own.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"

# Inside the session: the daemon serves the Secret Service with its login keyring unlocked by the
# test password; the tests start once it owns its bus name, and it ends with them.
printf '%s' "tarn-test-keyring" |
  gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
stop_daemon() { kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true; }
trap stop_daemon EXIT
gdbus wait --session --timeout 20 org.freedesktop.secrets
status=0
"$@" || status=$?
exit "$status"
