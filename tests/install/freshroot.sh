#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 root made by debootstrap (minbase, from Debian's
# mirror), lets apt inside a chroot fetch its dependencies (without recommended packages, so the package's
# own Depends must suffice), and runs the installed programs there: the window offscreen, a command with
# no display at all. Needs root and the mirror.
#
#   freshroot.sh <folder holding ponteva_*.deb> <scratch folder>
#
# The minbase root takes minutes to make, so it is cached as a tarball in
# ${PONTEVA_CACHE_DIR:-~/.cache/ponteva}/fresh-root. That stays sound because:
#   - its name carries a hash of all that decides its content (suite, architecture, variant, mirror,
#     debootstrap's version), and it is made again once it is a week old;
#   - debootstrap checks the mirror's signatures against Debian's keyring; the tarball is written under a
#     temporary name and renamed when complete, so an interrupted run leaves none half made;
#   - every run unpacks a new copy and never writes the tarball back, so nothing of an earlier run (the
#     package, its dependencies) is in the next one; and apt updates its lists in every run, so the
#     dependencies come from the mirror's current state, security updates included.
# The packages apt downloads are kept beside it and copied in and out; apt checks each against the
# current lists' hashes before it uses it, so a stale one is fetched again, never installed.
set -euo pipefail

packages="${1:?the folder holding the package}"
work="${2:?a scratch folder}"
suite=bookworm
variant=minbase
mirror="${PONTEVA_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
security_mirror="${PONTEVA_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cache="${PONTEVA_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ponteva}/fresh-root"
max_age_minutes=$((7 * 24 * 60))

fail() {
  echo "freshroot: $*" >&2
  exit 1
}
step() { echo "== $(date +%T) $*"; }

[[ $(id -u) -eq 0 ]] || fail "needs root (debootstrap and chroot); run it as root"
command -v debootstrap >/dev/null || fail "needs debootstrap (scripts/install-deps.sh installs it)"
[[ -f $keyring ]] || fail "needs Debian's archive keyring at $keyring"
shopt -s nullglob
debs=("$packages"/ponteva_*.deb)
((${#debs[@]} == 1)) || fail "expected one ponteva_*.deb in $packages, found ${#debs[@]}"
deb="${debs[0]}"

arch=$(dpkg --print-architecture)
key=$(printf '%s\n' "$suite" "$arch" "$variant" "$mirror" "$(dpkg-query -W -f='${Version}' debootstrap)" |
  sha256sum | cut -c1-16)
tarball="$cache/$suite-$arch-$variant-$key.tar.gz"
mkdir -p "$cache/archives"

if [[ -z $(find "$tarball" -mmin "-$max_age_minutes" 2>/dev/null) ]]; then
  step "debootstrap $variant $suite $arch from $mirror (cached as $tarball)"
  making=$(mktemp -d "$cache/making.XXXXXX")
  trap 'rm -rf --one-file-system "$making"' EXIT
  # In a mount namespace of its own, so that nothing it mounts outlives it, even when it fails.
  unshare --mount --propagation private -- \
    debootstrap --variant="$variant" --arch="$arch" --keyring="$keyring" "$suite" "$making/root" "$mirror" \
    >"$making/debootstrap.log" 2>&1 || {
    tail -30 "$making/debootstrap.log" >&2
    fail "debootstrap failed"
  }
  # debootstrap leaves the packages it installed in apt's cache; the root needs none of them.
  find "$making/root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -delete
  tar -C "$making/root" --numeric-owner -czf "$making/root.tar.gz" .
  mv -f "$making/root.tar.gz" "$tarball"
  rm -rf --one-file-system "$making"
  trap - EXIT
  find "$cache" -maxdepth 1 -name "$suite-*.tar.gz" ! -name "$(basename "$tarball")" -delete
else
  step "using the cached root $tarball"
fi

# Nothing is bind-mounted into the root (only proc and a tmpfs), so removing it can never reach the host.
remove_root() {
  if grep -q " $work/" /proc/self/mountinfo; then
    fail "something is still mounted below $work; not removing it"
  fi
  rm -rf --one-file-system "$work"
}
[[ ! -e $work ]] || remove_root
root="$work/root"
mkdir -p "$root"
trap remove_root EXIT
step "unpacking a fresh root in $root"
tar -C "$root" --numeric-owner -xzf "$tarball"

cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security_mirror $suite-security main
SOURCES
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A root thrown away after the run needs no fsync after every file dpkg writes.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/ponteva-test-unsafe-io"
cp "$deb" "$root/tmp/ponteva.deb"
cp -p "$cache/archives/"*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true

# The chroot's mounts live in a mount namespace of this run alone and vanish with it, however it ends.
unshare --mount --propagation private -- bash -euo pipefail -s "$root" <<'INSIDE'
root="$1"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }
step() { echo "== $(date +%T) $*"; }
mount -t proc proc "$root/proc"
mount -t tmpfs -o mode=755,nosuid dev "$root/dev"
for node in "null c 1 3" "zero c 1 5" "full c 1 7" "random c 1 8" "urandom c 1 9" "tty c 5 0"; do
  set -- $node
  mknod -m 666 "$root/dev/$1" "$2" "$3" "$4"
done
mkdir "$root/dev/pts" "$root/dev/shm"

step "apt-get update"
in_root apt-get -o Acquire::Retries=3 update -qq
step "apt-get install ponteva.deb and its dependencies"
in_root apt-get -o Acquire::Retries=3 install -y -q --no-install-recommends /tmp/ponteva.deb >"$root/tmp/apt.log" 2>&1 || {
  cat "$root/tmp/apt.log" >&2
  exit 1
}
grep -E '^(Need to get|[0-9]+ upgraded|Setting up ponteva)' "$root/tmp/apt.log" || true
in_root dpkg-query -W -f='${Status} ${Version}\n' ponteva

run() { in_root QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/run "$@"; }
mkdir -m 700 "$root/tmp/run"

step "ponteva --help"
run ponteva --help | tee "$root/tmp/ponteva-help.txt"
grep -q -- '--settings <file>' "$root/tmp/ponteva-help.txt"
step "pontebox-sim --help"
run pontebox-sim --help >"$root/tmp/sim-help.txt"
head -3 "$root/tmp/sim-help.txt"
grep -q -- '--pty PATH' "$root/tmp/sim-help.txt"

step "the window starts offscreen and quits after a second"
run ponteva --settings /tmp/settings.ini --quit-after 1 --print-log >"$root/tmp/window.txt" 2>&1 || {
  cat "$root/tmp/window.txt" >&2
  exit 1
}
step "pontebox-sim serves UDP on a free port of 127.0.0.1 and stops on SIGTERM"
run pontebox-sim --udp 127.0.0.1:0 --no-tcp --quiet >"$root/tmp/sim.out" 2>&1 &
sim=$!
for _ in $(seq 100); do
  grep -q '^pontebox-sim ready udp=127.0.0.1:' "$root/tmp/sim.out" && break
  sleep 0.1
done
cat "$root/tmp/sim.out"
grep -q '^pontebox-sim ready udp=127.0.0.1:' "$root/tmp/sim.out"
port=$(sed -n 's/^pontebox-sim ready udp=127\.0\.0\.1:\([0-9]*\).*/\1/p' "$root/tmp/sim.out")

step "ponteva query against it from the command line, with no display and no platform variable"
in_root ponteva query --udp 127.0.0.1 --udp-port "$port" --local-port 0 --settings /tmp/cli.ini \
  >"$root/tmp/query.out" 2>"$root/tmp/query.err" || {
  cat "$root/tmp/query.out" "$root/tmp/query.err" >&2
  exit 1
}
cat "$root/tmp/query.out"
grep -qx 'firmware: KNX 2.1' "$root/tmp/query.out"
grep -qx 'bus: KNX' "$root/tmp/query.out"
grep -qx 'UDP CHANNEL CLOSED' "$root/tmp/query.err"
pkill -TERM -P "$sim" 2>/dev/null || kill -TERM "$sim"
wait "$sim"

in_root apt-get autoclean -qq
for file in /usr/share/applications/ponteva.desktop /usr/share/icons/hicolor/scalable/apps/ponteva.svg \
  /usr/share/man/man1/ponteva.1.gz /usr/share/man/man1/pontebox-sim.1.gz \
  /usr/share/bash-completion/completions/ponteva; do
  [[ -s $root$file ]] || { echo "missing: $file" >&2; exit 1; }
done
INSIDE

# Keep what apt fetched for the next run, less what autoclean dropped (no longer on the mirror).
find "$cache/archives" -maxdepth 1 -name '*.deb' -delete
cp -p "$root/var/cache/apt/archives/"*.deb "$cache/archives/" 2>/dev/null || true
step "ponteva installs and runs in a fresh Debian 12 root"
