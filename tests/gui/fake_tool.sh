#!/bin/sh
# Stands in for tarncli in the runner tests. The parameter string names the run. Each run notes
# its start and end in $FAKE_TOOL_DIR/log and keeps its arguments (one per line) and the bytes it
# got on standard input, then prints a small labelled answer.
dir="${FAKE_TOOL_DIR:?}"
id="$2"
echo "start $id" >> "$dir/log"
printf '%s\n' "$#" "$@" > "$dir/$id.args"
# Ends only when the runner closes standard input.
cat > "$dir/$id.stdin"
case "$id" in
  slow*) sleep 0.4 ;;
esac
printf 'run: %s\r\n' "$id"
printf 'command: %s\r\n' "$1"
echo "end $id" >> "$dir/log"
