#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
# Usage: scripts/fuzz.sh [seconds per target, default 120]
# A target's seeds, if any, are in <its source folder>/<target name without _fuzz>_seeds/; what a
# run finds stays in build-fuzz/corpus/<target>/ for the next run. A single allocation above
# 256 MB is a finding (no input of a few kilobytes needs one).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
"$here/scripts/install-deps.sh"
dir="$here/build-fuzz"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROTAVUE_FUZZ=ON -DROTAVUE_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzz_targets
for target in "$dir"/stk/fuzz/*_fuzz "$dir"/qv_toolkit/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  for source_dir in "$here/stk/fuzz" "$here/qv_toolkit/fuzz"; do
    [ -d "$source_dir/${name%_fuzz}_seeds" ] && seeds+=("$source_dir/${name%_fuzz}_seeds")
  done
  echo "== $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -malloc_limit_mb=256 -print_final_stats=1 "$corpus" "${seeds[@]}"
done
