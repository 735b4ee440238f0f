#!/usr/bin/env bash
# The run command: installs what is missing, builds, and starts Ponteva.
# Without a display it runs offscreen for a few seconds, saves a screenshot of the window and prints the log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PONTEVA_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" >&2

demo="$build/demo"
mkdir -p "$demo"
args=(--settings "$demo/settings.ini")
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$demo/runtime"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display: running offscreen for 5 seconds." >&2
  export QT_QPA_PLATFORM=offscreen
  args+=(--quit-after 5 --screenshot "$demo/ponteva.png" --print-log)
fi

exec "$build/src/app/ponteva" "${args[@]}" "$@"
