#!/usr/bin/env bash
# Configures and builds into build/ (or $PONTEVA_BUILD_DIR). Extra arguments go to CMake's configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PONTEVA_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
# ccache keeps compiled objects between builds and between checkouts of the tree at other paths
# (CI builds a fresh clone right after a session on the same machine).
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
fi
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif (($#)); then
  cmake "$build" "$@"
fi
cmake --build "$build" --parallel "$(nproc)"
