#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs the whole CTest suite.
#
#   ./scripts/test.sh [ctest arguments]              build/, every test but the fresh-root package test
#   ./scripts/test.sh --sanitize [ctest arguments]   the same suite built with g++'s AddressSanitizer (leaks
#                                                    included) and UndefinedBehaviorSanitizer, in build-sanitize/
#   ./scripts/test.sh --fresh-root [ctest arguments] the Debian package installed into a fresh Debian 12 root
#                                                    (needs root and Debian's mirror; label "freshroot")
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

mode=plain
case "${1:-}" in
--sanitize | --fresh-root)
  mode="${1#--}"
  shift
  ;;
esac

labels=(-LE freshroot)
configure=()
case "$mode" in
sanitize)
  export PONTEVA_BUILD_DIR="${PONTEVA_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
  configure=(-DPONTEVA_SANITIZE=ON)
  export CXX="${CXX:-g++}" # read by the first configure only
  ;;
fresh-root)
  labels=(-L freshroot)
  "$root/scripts/install-deps.sh" debootstrap
  ;;
esac
build="${PONTEVA_BUILD_DIR:-$root/build}"

"$root/scripts/build.sh" "${configure[@]}"
cd "$build"
if [[ $mode != sanitize ]]; then
  exec ctest --output-on-failure --parallel "$(nproc)" "${labels[@]}" "$@"
fi

# pontebox-sim writes its sanitizer reports to files here; any file after the suite is a finding.
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
status=0
ctest --output-on-failure --parallel "$(nproc)" "${labels[@]}" "$@" || status=$?
shopt -s nullglob
found=("$reports"/*)
if ((${#found[@]})); then
  for report in "${found[@]}"; do
    echo "== sanitizer report of a child process: $report"
    cat "$report"
  done
  echo "${#found[@]} sanitizer report(s) of child processes in $reports"
  status=1
fi
exit "$status"
