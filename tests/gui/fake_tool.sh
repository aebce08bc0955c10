#!/bin/sh
# Stands in for tarncli in the GUI tests. The parameter string names the run. Each run notes
# its start and end in $FAKE_TOOL_DIR/log, keeps its arguments (one per line), the bytes it got
# on standard input and its process id, then prints a small labelled answer.
#   FAKE_TOOL_DELAY=<seconds>  every run takes that long before it answers
#   FAKE_TOOL_ANSWER=<line>    every run prints this line first
#   a run named slow*          takes 0.4 s
#   a run named hang*          never ends on its own; hang_stubborn* also ignores SIGTERM
#   a run named flood*         writes without end
#   a run named fault*         answers with an API fault (code 10039)
#   a run named offline*       answers that the server cannot be reached
#   a run named refused*       answers that the login was refused (code 10033)
#   a run named outdated*      answers that the tool is outdated
#   a run named noisy*         writes 8 KiB on standard error, then a reason line
# Failures end with exit status 1, as tarncli's do; offline* names its cause on standard error
# ("reason: ..."), as tarncli does beside a failure line that hides it.
dir="${FAKE_TOOL_DIR:?}"
id="$2"
echo "start $id" >> "$dir/log"
echo "$$" > "$dir/$id.pid"
printf '%s\n' "$#" "$@" > "$dir/$id.args"
# Ends only when the runner closes standard input.
cat > "$dir/$id.stdin"
[ -n "${FAKE_TOOL_DELAY:-}" ] && sleep "$FAKE_TOOL_DELAY"
case "$id" in
  slow*) sleep 0.4 ;;
  hang_stubborn*) trap '' TERM; exec sleep 60 ;;
  hang*) exec sleep 60 ;;
  flood*) exec yes "flood line" ;;
esac
[ -n "${FAKE_TOOL_ANSWER:-}" ] && printf '%s\r\n' "$FAKE_TOOL_ANSWER"
status=0
case "$id" in
  fault*) printf 'error: no right\r\ncode: 10039\r\n'; status=1 ;;
  offline*)
    printf '\r\nerror: Unable to connect to the server!\r\n'
    printf 'reason: first guess\nreason: connection to 127.0.0.1:9 refused\n' >&2
    status=1 ;;
  refused*) printf 'error: Authentication failed\r\ncode: 10033\r\n'; status=1 ;;
  outdated*) printf 'error: Current Version is outdated! Please update.\r\n'; status=1 ;;
  noisy*)
    printf '\r\nerror: Unable to connect to the server!\r\n'
    head -c 8192 /dev/zero | tr '\0' 'x' >&2
    printf '\nreason: past the bound\n' >&2
    status=1 ;;
esac
printf 'run: %s\r\n' "$id"
printf 'command: %s\r\n' "$1"
echo "end $id" >> "$dir/log"
exit "$status"
