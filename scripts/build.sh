#!/usr/bin/env bash
# Configures and builds one build tree: every target, or only those named with --target=NAME.
# Usage: scripts/build.sh <build-dir> [--target=NAME ...] [cmake options...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
targets=()
options=()
for arg in "$@"; do
  case "$arg" in
    --target=*) targets+=(--target "${arg#--target=}") ;;
    *) options+=("$arg") ;;
  esac
done
jobs=$(nproc 2>/dev/null || echo 2)
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$here" -B "$dir" -G Ninja "${options[@]}" >/dev/null
else
  cmake "$dir" "${options[@]}" >/dev/null
fi
cmake --build "$dir" -j "$jobs" "${targets[@]}"
