#!/usr/bin/env bash
# Usage: message_box_under_xvfb.sh <netfold executable> <message box library>
# Starts `netfold -v` on a virtual display, waits for its box, closes it with
# Return and checks that netfold then exits with code 0 and wrote nothing to
# standard error (the text went to the box). Done for the build tree, then
# for the installed layout (bin/netfold, lib/netfold/<library>).
set -u
netfold=$1
library=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/session.sh" <<'INNER'
set -u
"$1" -v 2> "$2/stderr" &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --class "" 2>/dev/null | head -n 1)
if [ -z "$window" ]; then
  kill "$pid" 2>/dev/null
  echo "no message box appeared" >&2
  exit 3
fi
sleep 0.5
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key Return
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  echo "netfold did not exit after Return" >&2
  exit 4
fi
wait "$pid"
INNER

# show_and_close <netfold> <layout name>
show_and_close() {
  timeout 90 xvfb-run -a bash "$work/session.sh" "$1" "$work" </dev/null
  code=$?
  if [ "$code" -ne 0 ]; then
    echo "FAIL ($2): exit code $code" >&2
    exit 1
  fi
  if [ -s "$work/stderr" ]; then
    echo "FAIL ($2): the text went to standard error instead of the box:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  echo "$2: message box shown and closed; netfold exited with code 0"
}

show_and_close "$netfold" "build tree"
mkdir -p "$work/prefix/bin" "$work/prefix/lib/netfold"
cp "$netfold" "$work/prefix/bin/"
cp "$library" "$work/prefix/lib/netfold/"
show_and_close "$work/prefix/bin/$(basename "$netfold")" "installed layout"
