#!/usr/bin/env bash
# Installs everything the agent and its tests need on a fresh Debian 12 machine.
# Run as root. Only Debian's package manager is used.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev lld
  libboost-dev libboost-thread-dev libboost-chrono-dev libboost-filesystem-dev libboost-date-time-dev
  libboost-system-dev libboost-serialization-dev
  picojson-dev libzmq3-dev cppzmq-dev libusb-1.0-0-dev libcups2-dev libsqlite3-dev libssl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-zmq python3-pyasn1 python3-cryptography sqlite3 iproute2 util-linux e2fsprogs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
