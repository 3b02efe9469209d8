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
cd "$dir"
exec ctest --output-on-failure --timeout 300 -j "$(nproc 2>/dev/null || echo 2)" "$@"
