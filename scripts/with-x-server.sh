#!/bin/sh
# Runs a program on a private X server (Xvfb) and exits with the program's status:
#     scripts/with-x-server.sh <program> [arguments...]
# The server picks a free display number itself (-displayfd), so runs in parallel never race
# for one as "xvfb-run -a" does. Exits 77 (skipped) where Xvfb is not installed. The screen is
# 1024x768x24, or what XVFB_SCREEN says (WIDTHxHEIGHTxDEPTH).
set -u

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: skipped"
  exit 77
fi

display_file=$(mktemp) || exit 1
server_log=$(mktemp) || exit 1
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$display_file" 2>"$server_log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$display_file" "$server_log"' EXIT INT TERM

# The server writes its display number once it accepts clients.
tries=0
while [ ! -s "$display_file" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 600 ]; then
    echo "Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
  tries=$((tries + 1))
done

display=":$(head -n 1 "$display_file")"
DISPLAY="$display" "$@"
status=$?
# A server that ended under the tests makes every later X client fail with "could not connect to
# display": say so, with how it ended and what it said, rather than leave the tests' failures
# unexplained. (Not yet waited for, an ended server is a zombie, which kill -0 still finds.)
state=$(cut -d ' ' -f 3 "/proc/$server/stat" 2>/dev/null)
if [ -z "$state" ] || [ "$state" = Z ]; then
  wait "$server"
  ended=$?
  how="with status $ended"
  [ "$ended" -le 128 ] || how="by signal $((ended - 128))"
  echo "with-x-server.sh: the X server of display $display (Xvfb, process $server) ended before the tests did," \
       "$how (a SIGTERM ends it with status 0); it said: $(cat "$server_log")" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
