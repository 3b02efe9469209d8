#!/usr/bin/env bash
# Installs what is missing, builds Rotavue (the program and what it needs; ./test.sh builds the
# tests) and starts it with the given photos or folders.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build" --target=rotavue -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec "$here/build/rotavue/rotavue" "$@"
