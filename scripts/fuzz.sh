#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
# Usage: scripts/fuzz.sh [--formats=NAME[,NAME...]] [seconds per target, default 120] [workers per target, default 1] [target ...]
# (the targets: all of them unless named, e.g. load_road_fuzz). --formats keeps the load road's
# fuzzing to the inputs the load tells as those formats (FreeImage's names: BMP, ICO, PCX,
# PBM,PBMRAW,PGM,PGMRAW,PPM,PPMRAW, PSD, RAS, SGI, TARGA, XBM, XPM, HDR, RAW for camera files...),
# with a corpus and findings of their own (load_road_fuzz.<names>); the other targets don't run.
# The fuzzing build links FreeImage built with the sanitizers and libFuzzer's coverage
# (scripts/build-freeimage-sanitized.sh), so the fuzzer sees inside its readers.
# A target's seeds, if any, are in <its source folder>/<target name without _fuzz>_seeds/ (the load
# road's also in build-fuzz/sweep_seeds/, written by scripts/picture_sweep.py --seeds); what a run
# finds stays in build-fuzz/corpus/<target>/ for the next run. A finding is a crash, a
# sanitizer report, a single allocation above 256 MB (no input of a few kilobytes needs one) or an
# input that runs longer than 5 seconds (no photograph of a few kilobytes takes a decoder that
# long, and a file that holds a reader for ever holds the program): it is written to
# build-fuzz/findings/<target>/. With more than one worker, each target runs in libFuzzer's fork
# mode and goes on past a finding.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
formats=
case "${1:-}" in
  --formats=*) formats=${1#--formats=}; shift ;;
esac
seconds=${1:-120}
workers=${2:-1}
shift $(( $# < 2 ? $# : 2 ))
"$here/scripts/install-deps.sh"
dir="$here/build-fuzz"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROTAVUE_FUZZ=ON -DROTAVUE_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzz_targets
# The load road also starts from a file of every kind the picture sweep writes (at 7 x 6 pixels),
# written again whenever the sweep has changed since.
sweep_seeds="$dir/sweep_seeds"
if [ ! -d "$sweep_seeds" ] || [ "$here/scripts/picture_sweep.py" -nt "$sweep_seeds" ]; then
  rm -rf "$sweep_seeds"
  "$here/scripts/picture_sweep.py" --seeds "$sweep_seeds" --jobs "$jobs" || rm -rf "$sweep_seeds"
fi
# The load road's target writes each input into a file: in a folder in memory, removed at the end.
ram=$(mktemp -d /dev/shm/rotavue-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$ram"' EXIT
export TMPDIR="$ram"
# LibRaw's OpenMP threads wait for work by spinning unless told to sleep.
export OMP_WAIT_POLICY=passive
options=(-max_total_time="$seconds" -malloc_limit_mb=256 -timeout=5 -close_fd_mask=3 -print_final_stats=1)
if [ "$workers" -gt 1 ]; then
  options+=(-fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi
failed=0
for target in "$dir"/stk/fuzz/*_fuzz "$dir"/qv_toolkit/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  if [ -n "$formats" ] && [ "$name" != load_road_fuzz ]; then continue; fi
  run=$name
  seeds=()
  if [ -n "$formats" ]; then
    # The whole road's corpus seeds this format's; what the run adds stays in its own.
    run="$name.${formats//,/_}"
    [ -d "$dir/corpus/$name" ] && seeds+=("$dir/corpus/$name")
  fi
  corpus="$dir/corpus/$run"
  findings="$dir/findings/$run"
  mkdir -p "$corpus" "$findings"
  for source_dir in "$here/stk/fuzz" "$here/qv_toolkit/fuzz"; do
    [ -d "$source_dir/${name%_fuzz}_seeds" ] && seeds+=("$source_dir/${name%_fuzz}_seeds")
  done
  if [ "$name" = load_road_fuzz ] && [ -d "$sweep_seeds" ]; then seeds+=("$sweep_seeds"); fi
  echo "== $run for ${seconds}s"
  before=$(find "$findings" -type f | wc -l)
  status=0
  LOAD_ROAD_FORMATS=$formats "$target" "${options[@]}" -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" || status=$?
  new=$(( $(find "$findings" -type f | wc -l) - before ))
  echo "== $run: exit status $status, $new new findings in $findings"
  if [ "$status" -ne 0 ] || [ "$new" -gt 0 ]; then failed=1; fi
done
exit "$failed"
