#!/usr/bin/env bash
# Installs what is missing, builds Rotavue and runs every test.
# Usage: ./test.sh [--sanitize] [ctest arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir="$here/build"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DROTAVUE_SANITIZE=OFF)
if [ "${1:-}" = "--sanitize" ]; then
  shift
  dir="$here/build-sanitize"
  options=(-DCMAKE_BUILD_TYPE=Debug -DROTAVUE_SANITIZE=ON)
fi
"$here/scripts/install-deps.sh" --browser
"$here/scripts/build.sh" "$dir" "${options[@]}"
# Qt makes a runtime folder in the temporary folder when none is set (as on CI): the tests get
# one in the build folder, so a run leaves nothing behind in the temporary folder.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$dir/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi
cd "$dir"
exec ctest --output-on-failure --timeout 300 -j "$(nproc 2>/dev/null || echo 2)" "$@"
