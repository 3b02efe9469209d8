#!/usr/bin/env bash
# Installs what is missing, builds Rotavue and starts it with the given photos or folders.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
program="$here/build/rotavue/rotavue"
if [ ! -x "$program" ]; then
  echo "Rotavue: everything is built, but there is no program yet."
  exit 0
fi
exec "$program" "$@"
