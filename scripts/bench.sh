#!/usr/bin/env bash
# Builds and runs every benchmark in full, then the event-loop report under faults; each prints its own
# figures. Some run a second time in the setting their targets are defined in. At the end, one summary of
# the targets: each figure that a benchmark prints as "target: NAME VALUE LIMIT", beside its limit and its
# value before the work on it.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PONTEVA_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" || exit 1
export QT_QPA_PLATFORM=offscreen
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=()

# run NAME [ARGUMENTS...]: one benchmark, its output shown and kept for the summary.
run() {
  local name=$1
  shift
  echo "== $name${*:+ $*}"
  "$build/tests/bench/$name" "$@" | tee -a "$work/output" || failed+=("$name${*:+ $*}")
}

for b in "$build"/tests/bench/bench_*; do
  [[ -x "$b" && -f "$b" ]] || continue
  run "$(basename "$b")"
done
# The serial firmware target holds against a line that carries its bytes at its own rate.
run bench_firmware --wire-time --flash-times ""
# The cost of the views is held with everything the live view shows on, and recording.
run bench_session --all-on --record "$work/capture.txt"
# The same with the views hidden, at the rate whose limit the views leave no room for: what the session
# costs before anything is painted, beside the bare wake-up that bench_session prints first.
run bench_session --no-views --all-on --record "$work/capture-no-views.txt" --rates 50
run report_eventloop

# The values before, with the benchmarks of this script, offscreen on this project's build machine (15
# cores): the firmware, backlog and views figures on main at 73b3a3a, the recorder's on 0875aaa (73b3a3a
# and the recorder benchmark), the start's on main at 491c79c:
#   firmware_*         bench_firmware --wire-time --flash-times ""
#   backlog_*          bench_session
#   views_cpu_us@*     bench_session --all-on --record FILE
#   recorder_*         bench_recorder
#   start_*            bench_start --runs 20 --ponteva <the ponteva of 491c79c>; the time ratio is the
#                      median of four such runs (1.87, 1.99, 2.27, 2.53), the memory ratio was 1.35 in each
# name, value before, and what it is; in the order of the issue's items.
targets=(
  "firmware_udp_s            2.52  1 firmware over UDP, s"
  "firmware_serial_s         12.83 1 firmware over serial, s"
  "backlog_p99_ms@50         3.46  2 p99 latency at 50/s, ms"
  "backlog_lost@50           0     2 lost at 50/s"
  "backlog_p99_ms@400        4.56  2 p99 latency at 400/s, ms"
  "backlog_lost@400          0     2 lost at 400/s"
  "views_cpu_us@50           2094  3 CPU a telegram at 50/s, us"
  "views_cpu_us@400          707   3 CPU a telegram at 400/s, us"
  "recorder_us_per_frame     10.52 4 recording a frame, us"
  "start_time_ratio          2.13  5 start time / bare window"
  "start_memory_ratio        1.35  5 start memory / bare window"
)

echo
echo "== targets of issue 22: the figure, its limit, its value before"
printf '%-32s %10s %10s %10s  %s\n' "item" "figure" "limit" "before" ""
for target in "${targets[@]}"; do
  read -r name was what <<<"$target"
  # The last figure printed under that name; none when its benchmark failed before printing it.
  read -r value limit < <(awk -v n="$name" '$1 == "target:" && $2 == n { v = $3; l = $4 } END { print v, l }' \
    "$work/output")
  if [[ -z "$value" ]]; then
    printf '%-32s %10s %10s %10s  %s\n' "$what" "-" "-" "$was" "NO FIGURE"
    continue
  fi
  verdict=$(awk -v v="$value" -v l="$limit" 'BEGIN { print (v + 0 <= l + 0) ? "met" : "NOT MET" }')
  printf '%-32s %10s %10s %10s  %s\n' "$what" "$value" "$limit" "$was" "$verdict"
done
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}"
  exit 1
fi
