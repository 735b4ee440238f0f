#!/usr/bin/env bash
# Configures and builds into build/ (or $PONTEVA_BUILD_DIR). Extra arguments go to CMake's configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PONTEVA_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
# ccache (CMakeLists.txt uses it when present) keeps two trees' objects: plain and sanitizer builds.
if command -v ccache >/dev/null 2>&1; then
  ccache --max-size="${CCACHE_MAXSIZE:-8G}" >/dev/null
fi
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif (($#)); then
  cmake "$build" "$@"
fi
cmake --build "$build" --parallel "$(nproc)"
