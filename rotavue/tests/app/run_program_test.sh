#!/bin/sh
# Starts the real program with a settings folder of its own and checks its first output line;
#     run_program_test.sh offscreen <rotavue>
#     run_program_test.sh x11 <rotavue> <x11_close_window>      (on a private X server)
# Offscreen it must stay up until stopped; under X it must show its window without having loaded
# any OpenGL, close on a window close request, exit 0 and leave the option keys in its settings file.
set -u
mode=$1
program=$2
home=$(mktemp -d) || exit 1
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
export XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
settings="$XDG_CONFIG_HOME/Quorvane/Rotavue v2.conf"
out="$home/out.txt"
# Waits give up after 2 minutes (2400 turns of 50 ms): only a failing run takes that long, and a
# sanitizer build on a loaded machine may need a good part of it to start.
limit=2400

# Whether process $1 has a child process (read from /proc: no procps needed).
has_child() {
  grep -qs "^PPid:[[:space:]]*$1\$" /proc/[0-9]*/status
}

# The log also goes to standard output, so a failing run shows what the program said.
ROTAVUE_LOG_ECHO=1 "$program" >"$out" 2>"$home/err.txt" &
pid=$!

# Waits until the first line has been written.
tries=0
until [ -s "$out" ] && grep -q . "$out"; do
  if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge "$limit" ]; then
    echo "the program wrote nothing; standard error:"; cat "$home/err.txt"
    kill "$pid" 2>/dev/null
    exit 1
  fi
  sleep 0.05
  tries=$((tries + 1))
done
first=$(head -n 1 "$out")
if [ "$first" != "Info: Loading application config :/config/default.json" ]; then
  echo "unexpected first line: $first"
  kill "$pid" 2>/dev/null
  exit 1
fi

if [ "$mode" = offscreen ]; then
  # The window is built once its last step has started the ExifTool child; the program must
  # still run then (offscreen there is no close request to end it gracefully).
  tries=0
  until has_child "$pid"; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge "$limit" ]; then
      echo "the program ended or never built its window; standard error:"; cat "$home/err.txt"
      kill -KILL "$pid" 2>/dev/null
      exit 1
    fi
    sleep 0.05
    tries=$((tries + 1))
  done
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  echo "offscreen: started, first line right, window built"
  exit 0
fi

# Under X, once the window is mapped: it was drawn without OpenGL, so neither Qt's OpenGL
# integration of X nor a GL vendor library or driver may be in the process (libGL and libGLX,
# which Qt's GUI library links, pick no driver by themselves).
tries=0
until xwininfo -name "Rotavue v2" 2>/dev/null | grep -q "Map State: IsViewable"; do
  if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge "$limit" ]; then
    echo "no window named \"Rotavue v2\" was mapped; standard error:"; cat "$home/err.txt"
    kill -KILL "$pid" 2>/dev/null; exit 1
  fi
  sleep 0.05
  tries=$((tries + 1))
done
if ! maps=$(cat "/proc/$pid/maps") || [ -z "$maps" ]; then
  echo "the program's mappings can't be read"; kill -KILL "$pid" 2>/dev/null; exit 1
fi
gl=$(echo "$maps" | grep -E 'xcbglintegrations|libGLX_|libEGL|_dri\.so' | awk '{ print $NF }' | sort -u)
if [ -n "$gl" ]; then
  echo "the program loaded OpenGL it does not draw with:"; echo "$gl"
  kill -KILL "$pid"; exit 1
fi

# Close the window as a window manager would.
closer=$3
tries=0
until "$closer" "Rotavue v2" 2>/dev/null; do
  if [ "$tries" -ge "$limit" ]; then
    echo "no window named \"Rotavue v2\" appeared; standard error:"; cat "$home/err.txt"
    kill -KILL "$pid"; exit 1
  fi
  sleep 0.05
  tries=$((tries + 1))
done
tries=0
while kill -0 "$pid" 2>/dev/null; do
  if [ "$tries" -ge "$limit" ]; then
    echo "the program did not end after the close request; its output and standard error:"
    cat "$out" "$home/err.txt"
    kill -KILL "$pid"; exit 1
  fi
  sleep 0.05
  tries=$((tries + 1))
done
wait "$pid"
status=$?
if [ "$status" -ne 0 ]; then
  echo "exit status $status"; cat "$home/err.txt"; exit 1
fi
for key in images_horizontal output_full_height show_drag_to_spin as_speed export_folder export_name; do
  if ! grep -q "^$key=" "$settings"; then
    echo "the settings file lacks $key:"; cat "$settings"; exit 1
  fi
done
echo "x11: started, no OpenGL loaded, closed on request, exit 0, settings written"
