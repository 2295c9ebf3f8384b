#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, tests and benchmarks
# with, when any of them is missing. Uses sudo only when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libopenblas0-serial libopenblas-serial-dev
  libsuitesparse-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
  libopenmpi-dev openmpi-bin
  python3-dev pybind11-dev python3-numpy python3-scipy python3-pytest python3-cvxopt
)
if [ "${QOMATH_WITH_BENCH_PEERS:-0}" = 1 ]; then
  packages+=(python3-numpy)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
