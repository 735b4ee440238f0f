#!/usr/bin/env bash
# The run command: installs what is missing, builds, and starts Ponteva against the bundled gateway
# simulator (a KNX installation with live traffic on 127.0.0.1, its serial port on a pseudo-terminal).
# Without a display it runs offscreen for a few seconds, saves a screenshot of the window and prints the log.
# Arguments are passed to Ponteva.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PONTEVA_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" >&2

demo="$build/demo"
mkdir -p "$demo"
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$demo/runtime"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi

headless=0
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  headless=1
fi

# The simulated gateway, on the ports a real one uses. Without a display the demo lasts a few seconds, so
# its bus is busier, to fill the table in that time.
rate=2
if ((headless)); then
  rate=10
fi
sim_out="$demo/sim.out"
"$build/sim/pontebox-sim" --bus knx --rate "$rate" --pty "$demo/ttyPontebox" --quiet >"$sim_out" 2>"$demo/sim.err" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q '^pontebox-sim ready' "$sim_out" 2>/dev/null && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
if grep -q '^pontebox-sim ready' "$sim_out"; then
  echo "Gateway simulator: $(sed 's/^pontebox-sim ready //' "$sim_out")" >&2
else
  echo "The gateway simulator did not start (see $demo/sim.err); Ponteva starts without it." >&2
fi

# The demo keeps settings of its own: UDP to the simulator, COM1 on its pseudo-terminal.
settings="$demo/settings.ini"
if [[ ! -f "$settings" ]]; then
  cat >"$settings" <<INI
[InitValues]
ComPort=99
UDP_IP4=127.0.0.1
Com1Device=$demo/ttyPontebox
INI
fi
args=(--settings "$settings")

if ((headless)); then
  # "Open channel" is pressed for the operator; the opening takes about 3.5 s, then the rows fill.
  echo "No display: running offscreen for 10 seconds with the channel opened." >&2
  export QT_QPA_PLATFORM=offscreen
  args+=(--quit-after 10 --screenshot "$demo/ponteva.png" --print-log --click Openb)
fi

"$build/src/app/ponteva" "${args[@]}" "$@"
