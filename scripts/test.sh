#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs the whole CTest suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PONTEVA_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
