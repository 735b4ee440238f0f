#!/usr/bin/env bash
# Builds and runs every benchmark in full, then the event-loop report under faults; each prints its own
# figures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PONTEVA_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
for b in "$build"/tests/bench/bench_*; do
  [[ -x "$b" && -f "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b"
done
echo "== report_eventloop"
"$build/tests/bench/report_eventloop"
