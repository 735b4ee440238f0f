#!/usr/bin/env bash
# Builds the fuzz targets (the telegram decoders, the configuration link's records, the data-file reader,
# a project's lists of names, the Intel HEX conversion, the bus capture reader and its replay, the receive
# loop's framing) with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/ (or
# $PONTEVA_FUZZ_BUILD_DIR) and runs each for the given number of seconds (default 60), all at once, one
# worker each. The committed corpus seeds a working corpus under the build folder; new inputs go there,
# crashing ones to build-fuzz/artifacts/<target>/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PONTEVA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
targets=(fuzz_scs_decoder fuzz_knx_decoder fuzz_config_records fuzz_data_file fuzz_name_list fuzz_intel_hex
  fuzz_capture_reader fuzz_receive_framing)

# The fuzz tool-chain is not needed to build or test, so it is installed here, not by every command.
"$root/scripts/install-deps.sh" clang libclang-rt-14-dev
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPONTEVA_FUZZ=ON -DPONTEVA_BENCH=OFF
fi
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

pids=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  cp -n "$root/tests/fuzz/corpus/$t/"* "$corpus/"
  echo "== $t: ${seconds} s, log in $build/$t.log"
  "$build/tests/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" >"$build/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
    echo "== ${targets[$i]} FAILED; see $build/${targets[$i]}.log and $build/artifacts/${targets[$i]}/"
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done )' "$build/${targets[$i]}.log" |
    sed "s/^/${targets[$i]}: /" || true
done
exit "$status"
