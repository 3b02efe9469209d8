#!/bin/sh
# Runs a test program on a private X server; exits 77 (skipped) where Xvfb is not installed.
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: the X11 display-profile test is skipped"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp" "$@"
