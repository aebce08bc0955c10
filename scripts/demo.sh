#!/usr/bin/env bash
# The main job: start the provider sandbox, tour tarncli against it as a customer would see it,
# then (on a display) open tarnwick with the demo login filled in. Everything the demo writes lives
# in state/demo: its own profile folder, key file and settings, never the user's real ones (a login
# confirmed in the window puts the public demo password into the desktop keyring, where one runs;
# the demo removes it again at the end).
# For measuring how long the demo takes to show its login window: with TARN_DEMO_UNTIL_LOGIN=1
# (on a display with a session bus; ./run demo starts a virtual one when there is none) tarnwick
# is ended as soon as its login window shows, and the demo ends after saying so.
set -euo pipefail

build="${1:?usage: demo.sh BUILD_DIR}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
state="$root/state/demo"
tarncli="$build/bin/tarncli"
tarnwick="$build/bin/tarnwick"

rm -rf "$state/profile" "$state/data" "$state/temp"
mkdir -p "$state/sandbox" "$state/profile" "$state/data" "$state/temp"
chmod 700 "$state" "$state/profile" "$state/data"

sandbox_pid=""
stop_sandbox() {
  if [ -n "$sandbox_pid" ] && kill -0 "$sandbox_pid" 2>/dev/null; then
    kill -TERM "$sandbox_pid" 2>/dev/null || true
    wait "$sandbox_pid" 2>/dev/null || true
  fi
  sandbox_pid=""
}
trap stop_sandbox EXIT
trap 'stop_sandbox; exit 130' INT TERM

# The sandbox prints one ready line with its ports and the endpoints file it wrote.
exec {ready_fd}< <(exec python3 "$root/sandbox/provider.py" --state-dir "$state/sandbox" 2>"$state/sandbox.log")
sandbox_pid=$!
ready=""
read -r -t 60 -u "$ready_fd" ready || true
case "$ready" in
  "sandbox ready "*) ;;
  *) echo "demo: the provider sandbox did not start; see $state/sandbox.log" >&2; exit 1 ;;
esac
endpoints="${ready##*endpoints=}"
echo "== $ready"

export TARNWICK_ENDPOINTS="$endpoints"
export XDG_DATA_HOME="$state/data"
export TEMP="$state/temp"
export USERPROFILE="$state/profile"
export XDG_CONFIG_HOME="$state/profile/.config"
unset TARNCLI_CONFIG TARNCLI_ACCOUNT

show() {  # heading, then tarncli's own lines as the customer sees them
  echo
  echo "== $1"
  shift
  "$tarncli" "$@" | tr -d '\r'
}

# The demo customer of the sandbox, stored from the console as a new user would. Its password is
# the sandbox's public demo password; here it is sealed in the settings file (no keyring is asked).
config="$XDG_CONFIG_HOME/tarnwick/config.ini"
echo
echo "== Login from the console (password on standard input)"
DBUS_SESSION_BUS_ADDRESS="" XDG_RUNTIME_DIR="" \
  "$tarncli" login "'serv' => 'Sandbox'; 'name' => 'demo';" <<<"demo" | tr -d '\r'

show "Version check" check_client_version "" "'config_file'=>'$config';"
show "Login check (password on standard input)" check_login "'serv' => 'Sandbox'; 'name' => 'demo';" \
  "'config_file'=>'$config';" <<<"demo"

if [ -x "$root/scripts/demo_tour.sh" ]; then
  "$root/scripts/demo_tour.sh" "$tarncli" "$config" "$state"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -n "${TARN_DEMO_UNTIL_LOGIN:-}" ]; then
  echo
  echo "== Opening tarnwick until its login window shows"
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$tarnwick" &
  tarnwick_pid=$!
  shown=0
  # The system's own Python, which the Debian package of pyatspi serves.
  /usr/bin/python3 "$root/scripts/wait_for_window.py" "$tarnwick_pid" Login 120 || shown=$?
  kill -TERM "$tarnwick_pid" 2>/dev/null || true
  wait "$tarnwick_pid" 2>/dev/null || true
  if [ "$shown" -ne 0 ]; then
    echo "demo: tarnwick's login window did not show" >&2
    exit 1
  fi
  echo "== tarnwick's login window was shown"
elif [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo
  echo "== Opening tarnwick (log in with the filled-in demo login; close the window to end the demo)"
  "$tarnwick" || true
  "$tarncli" logout "" >/dev/null || true
else
  echo
  echo "== No display: tarnwick is not opened (run with a display to see the window)"
fi
