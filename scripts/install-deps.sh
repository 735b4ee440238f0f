#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, only those missing; packages
# named as arguments are added to the list (scripts/fuzz.sh adds its compiler this way,
# the fresh-root test debootstrap).
# As root it installs them itself, otherwise through sudo; without either it says what to install.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-serialport-dev qt6-svg-dev qt6-qpa-plugins
  xvfb xauth fonts-dejavu-core fonts-liberation2
  poppler-utils srecord
  libbenchmark-dev
  dpkg-dev groff-base desktop-file-utils
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null 2>&1; then
    cat >&2 <<MSG
These Debian packages are missing: ${missing[*]}
This user is not root and there is no sudo to install them. As root, run:

    apt-get update && apt-get install -y --no-install-recommends ${missing[*]}

then run this command again.
MSG
    exit 1
  fi
  sudo=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
