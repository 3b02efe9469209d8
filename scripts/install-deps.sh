#!/usr/bin/env bash
# Installs what Rotavue needs to build, run and test, and only what is missing.
# Usage: scripts/install-deps.sh [--browser]
#   --browser  also Chromium and the npm test packages (the exported viewer's tests)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
want_browser=0
for arg in "$@"; do
  case "$arg" in
    --browser) want_browser=1 ;;
    *) echo "install-deps: unknown option $arg" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qtbase5-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n
  libfreeimage-dev libraw-dev liblcms2-dev libpng-dev libtiff-dev libxcb1-dev libxcb-xtest0-dev libqt5x11extras5-dev
  libimage-exiftool-perl perl fonts-freefont-ttf icc-profiles-free
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps x11-utils imagemagick locales libvips-tools libtiff-tools libjpeg-turbo-progs netpbm
  libopenjp2-tools webp
  clang nodejs npm python3 python3-pil python3-tifffile python3-numpy
  openexr pfstools
  fuse3 bindfs fuse-overlayfs
  samba smbnetfs sshfs openssh-server openssh-client iproute2
)
[ "$want_browser" = 1 ] && packages+=(chromium)

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# One dpkg-query for all packages: a query per package costs about two seconds on every run.
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$NF == "installed" { printf "%s ", $1 }' || true)"
missing=()
for p in "${packages[@]}"; do
  # Node.js may come from elsewhere than Debian (e.g. a preinstalled build); accept any working one.
  if [ "$p" = nodejs ] && command -v node >/dev/null; then continue; fi
  if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A German locale, for the tests that check numbers do not follow the locale.
if ! locale -a 2>/dev/null | grep -i '^de_DE\.utf-\?8$' >/dev/null; then
  echo "install-deps: generating de_DE.UTF-8"
  as_root sed -i 's/^# *de_DE.UTF-8/de_DE.UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi

# npm packages (Hammer.js for the viewer template, playwright-core for the browser tests),
# reinstalled only when the lock file changed. Never lets a tool download a browser.
stamp="$here/node_modules/.rotavue-lock"
if [ ! -f "$stamp" ] || ! cmp -s "$here/package-lock.json" "$stamp"; then
  echo "install-deps: npm ci"
  # No notice of a newer npm on the console: the user did not ask for one.
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 NPM_CONFIG_UPDATE_NOTIFIER=false \
    npm ci --no-audit --no-fund --no-update-notifier --loglevel=error)
  cp "$here/package-lock.json" "$stamp"
fi
