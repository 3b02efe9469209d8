#!/bin/sh
# Runs the Python controller of the README, as written there, against the real program:
#     readme_controller_test.sh <README.md> <rotavue>
# The program runs offscreen in remote mode with settings and a temporary folder of its own; the
# controller must print the reply the README shows, and the spin must stand where it asked.
set -u
readme=$1
program=$2
home=$(mktemp -d) || exit 1
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -m 700 "$home/runtime"
mkdir "$home/tmp" "$home/photos"
export XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
export TMPDIR="$home/tmp" QT_QPA_PLATFORM=offscreen
# Waits give up after 2 minutes (2400 turns of 50 ms), for a sanitizer build on a loaded machine.
limit=2400

# The controller is the first Python block after "A controller in Python"; the reply it prints is
# the comment on its last line.
awk '/A controller in Python/ { found = 1 } found && /^```python/ { on = 1; next } on && /^```/ { exit } on' \
  "$readme" >"$home/controller.py"
expected=$(sed -n 's/^print(read_record(sock))  # //p' "$home/controller.py")
if [ -z "$expected" ]; then
  echo "no controller with its printed reply found in $readme"
  exit 1
fi

for i in 1 2 3 4; do
  convert -size 450x300 "xc:hsl($((i * 70)),80%,50%)" "$home/photos/0$i.jpg" || exit 1
done

"$program" --enable-remote >"$home/out.txt" 2>"$home/err.txt" &
pid=$!
tries=0
until [ -S "$TMPDIR/qv.rotavue.ipc" ]; do
  if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge "$limit" ]; then
    echo "the program opened no socket; its output:"; cat "$home/out.txt" "$home/err.txt"
    exit 1
  fi
  sleep 0.05
  tries=$((tries + 1))
done

# A relative export folder, as a user types it: the controller makes it absolute.
cd "$home" || exit 1
reply=$(timeout 120 python3 controller.py photos www shoe)
status=$?
if [ "$status" -ne 0 ] || [ "$reply" != "$expected" ]; then
  echo "controller ended with $status and printed: $reply"
  echo "the README shows: $expected"
  echo "the program's output:"; cat "$home/out.txt" "$home/err.txt"
  exit 1
fi
for file in www/shoe.html www/shoe/0_0.jpg www/shoe/0_3.jpg www/shoe/full_0_3.jpg; do
  if [ ! -s "$file" ]; then
    echo "missing after the export: $file"
    exit 1
  fi
done

# Run again for another folder, as a user does with the same program: the controller resets the
# list first, so this spin holds the second folder's two photographs only.
mkdir "$home/photos2"
for i in 1 2; do
  convert -size 450x300 "xc:hsl($((i * 150)),80%,50%)" "$home/photos2/0$i.jpg" || exit 1
done
reply=$(timeout 120 python3 controller.py photos2 www boot)
if [ "$reply" != "$expected" ] || [ ! -s www/boot/0_1.jpg ] || [ -e www/boot/0_2.jpg ]; then
  echo "the second run printed: $reply; it exported:"; ls www/boot
  exit 1
fi
echo "the README's controller exported $(ls www/shoe | wc -l) and $(ls www/boot | wc -l) files and printed: $reply"
