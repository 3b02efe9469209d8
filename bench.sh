#!/usr/bin/env bash
# Installs what is missing, builds Rotavue (build/, as test.sh does) and runs every benchmark
# program: the image road against vipsthumbnail, one save of the settings, the image library's
# load and the memory each coding without a known ratio takes to load, the image view's paint
# of a large photo, the viewer template's parse, fill and
# obfuscate, the thumbnail strip's thumbnails per second, a whole export of 36 large photographs
# against vipsthumbnail and how long an export waits for photographs that another program holds
# open or keeps changing, what a PNG's compressed texts cost an export of the real program,
# "LoadFiles" with up to 10,000 paths, and the soak: the program's memory over thousands of
# commands through its socket, and an export of 10,000 missing paths.
# Usage: ./bench.sh [image_bench arguments, e.g. --runs 9 or --photo my.jpg]
# The environment reaches the programs: GLIBC_TUNABLES=glibc.malloc.hugetlb=1 ./bench.sh shows
# what transparent huge pages give.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir="$here/build"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROTAVUE_SANITIZE=OFF

run() {
  local program="$dir/$1"; shift
  if [ ! -x "$program" ]; then
    echo "bench: $program was not built" >&2
    return 1
  fi
  echo
  echo "== $(basename "$program")"
  "$program" "$@"
}

# As in test.sh: Qt's runtime folder in the build folder, not in the temporary folder.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$dir/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi
cd "$dir"
echo "Machine: $(nproc) hardware threads, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
run qv_toolkit/bench/image_bench "$@"
run qv_toolkit/bench/settings_save_bench
run qv_toolkit/tests/image/qv_image_load_benchmark
run qv_toolkit/tests/image/qv_image_decode_peak_benchmark
run qv_toolkit/tests/views/qv_views_paint_benchmark
run rotavue/tests/viewer/viewer_benchmark
run rotavue/tests/thumbnails/thumbnail_benchmark
run rotavue/tests/export/export_benchmark
run rotavue/tests/app/compressed_texts_benchmark
run rotavue/tests/app/load_files_benchmark
run rotavue/tests/app/soak_benchmark
