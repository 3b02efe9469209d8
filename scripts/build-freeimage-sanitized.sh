#!/usr/bin/env bash
# Builds FreeImage with AddressSanitizer and UndefinedBehaviorSanitizer from Debian's source of the
# installed version, Debian's patches applied, and caches it; prints the folder that holds it
# (lib/libfreeimage.so.3 and include/FreeImage.h). The sanitizer and fuzzing builds link it, so
# their judges see inside the readers FreeImage still runs.
# Usage: scripts/build-freeimage-sanitized.sh <C compiler> <C++ compiler> [extra flags ...]
#   e.g. gcc g++ (the sanitizer build), or clang clang++ -fsanitize=fuzzer-no-link (the fuzzing
#   build: its library must carry clang's runtime calls and libFuzzer's coverage).
# The cache, <cache>/freeimage-sanitized/<key>/, is keyed by the Debian version, the compilers, the
# flags and this script: a second run with the same key prints the folder at once, any change
# builds anew. <cache> is $ROTAVUE_CACHE where set, else /var/cache/rotavue for root (the tests run
# the program as another user too, who must load the library from there: root's home is closed
# to them), else ${XDG_CACHE_HOME:-$HOME/.cache}/rotavue. Run as root or with sudo: it adds a
# deb-src line for the configured Debian mirror where none is, and installs the build's packages.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 <C compiler> <C++ compiler> [extra flags ...]" >&2; exit 2; }
cc=$1 cxx=$2
shift 2
extra_flags="$*"

say() { echo "build-freeimage-sanitized: $*" >&2; }
as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

version=$(dpkg-query -W -f='${Version}' libfreeimage3 2>/dev/null || true)
[ -n "$version" ] || { say "libfreeimage3 is not installed (scripts/install-deps.sh installs it)"; exit 1; }

# Debian's own flags for this package (debian/rules) less the fortify and optimisation levels,
# which the sanitizers would fight, with the sanitizers' instead. A report of either sanitizer
# ends the program, as in our own code (cmake/RotavueTargets.cmake). Three checks differ from ours:
# float-cast-overflow is on (gcc leaves it out of "undefined", clang does not: both builds judge
# alike); alignment is off: FreeImage reads and writes every file's header fields through
# casts of byte pointers, which the processors we run on do at any address (its PSD header alone
# reported one for every file); and pointer-overflow is off: FreeImage hands OpenEXR frame buffers
# whose base is the picture's address less the data window's origin, as OpenEXR's interface asks,
# which wraps where the window does not start at 0 (clang reported it for a legal file of a window
# at x = 100). AddressSanitizer still judges every access made through such pointers.
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined,float-cast-overflow -fno-sanitize=alignment,pointer-overflow"
flags="$flags -fno-sanitize-recover=undefined,float-cast-overflow -Wall -pedantic -fPIC $extra_flags"
compilers="$("$cc" --version | head -n 1) / $("$cxx" --version | head -n 1)"
key_text="$version|$compilers|$flags|$(sha256sum "$0" | cut -d' ' -f1)"
key="$version-$(basename "$cc")-$(printf '%s' "$key_text" | sha256sum | cut -c1-16)"
if [ -n "${ROTAVUE_CACHE:-}" ]; then cache_root=$ROTAVUE_CACHE
elif [ "$(id -u)" = 0 ]; then cache_root=/var/cache/rotavue
else cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/rotavue
fi
cache_root="$cache_root/freeimage-sanitized"
result="$cache_root/$key"
if [ -f "$result/built" ]; then
  echo "$result"
  exit 0
fi

mkdir -p "$cache_root"
# One build at a time for a key: the sanitizer and fuzzing builds may be configured at once.
exec 9>"$cache_root/$key.lock"
flock 9
if [ -f "$result/built" ]; then
  echo "$result"
  exit 0
fi

# FreeImage's build dependencies as debian/control names them (Build-Depends), less debhelper,
# whose steps this script takes itself; LibRaw's and libtiff's are already the program's.
packages=(dos2unix libjpeg-dev libjxr-dev libopenexr-dev libopenjp2-7-dev libpng-dev libraw-dev
          libtiff-dev libwebp-dev pkg-config zlib1g-dev dpkg-dev xz-utils)
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$NF == "installed" { printf "%s ", $1 }' || true)"
missing=()
for p in "${packages[@]}"; do [[ "$installed" == *" $p "* ]] || missing+=("$p"); done

# Debian's source packages come through the same mirror as its binaries, given a deb-src line.
sources_added=0
if ! apt-cache showsrc freeimage 2>/dev/null | grep -qx "Version: $version"; then
  if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    say "adding a deb-src line for the configured Debian mirror"
    list=/etc/apt/sources.list.d/rotavue-deb-src
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types:.*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$list.sources" >/dev/null
    else
      grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | as_root tee "$list.list" >/dev/null
    fi
  fi
  sources_added=1
fi
if [ "$sources_added" = 1 ] || [ ${#missing[@]} -gt 0 ]; then
  as_root apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

started=$(date +%s)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt fetches as its own user where it can enter the folder.
chmod 755 "$work"
say "building FreeImage $version with $compilers (a few minutes, once)"
(cd "$work" && apt-get source -qq "freeimage=$version" >/dev/null 2>"$work/source.log") ||
  { cat "$work/source.log" >&2; say "apt-get source freeimage=$version failed"; exit 1; }
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'freeimage-*' | head -n 1)
[ -n "$source_dir" ] && [ -f "$source_dir/debian/patches/series" ] || { say "no unpacked source"; exit 1; }

# What debian/rules does (gen-src-list, then Makefile.gnu), with our compilers and flags; the
# shared library alone, against the system's libraries as Debian links it.
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6
launcher=$(command -v ccache || true)
(
  cd "$source_dir"
  sh gensrclist.sh
  make -s -f Makefile.gnu dos2unix >/dev/null 2>&1
  shared=$(sed -n 's/^VER_MAJOR = //p' Makefile.srcs).$(sed -n 's/^VER_MINOR = //p' Makefile.srcs)
  make -s -f Makefile.gnu -j "$jobs" "libfreeimage-$shared.so" \
    CC="${launcher:+$launcher }$cc" CXX="${launcher:+$launcher }$cxx" \
    CFLAGS="$flags" CXXFLAGS="$flags" LDFLAGS="-Wl,-z,relro -Wl,-z,now $flags" \
    >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
  staging="$work/result"
  mkdir -p "$staging/lib" "$staging/include"
  cp "libfreeimage-$shared.so" "$staging/lib/"
  ln -s "libfreeimage-$shared.so" "$staging/lib/libfreeimage.so.3"
  ln -s libfreeimage.so.3 "$staging/lib/libfreeimage.so"
  cp Source/FreeImage.h "$staging/include/"
  printf '%s\n' "$key_text" >"$staging/key"
)
rm -rf "$result"
mv "$work/result" "$result"
echo "$(( $(date +%s) - started )) s" >"$result/built"
say "built in $(cat "$result/built"): $result"
echo "$result"
