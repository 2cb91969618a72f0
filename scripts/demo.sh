#!/usr/bin/env bash
# Installs the dependencies, builds the four programs and runs VerrinAgent-K47
# in a private mount and network namespace, with a scratch working
# directory over the fixed one, then shows its log. Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERRIN_TESTS=OFF
cmake --build build/release -j "$(nproc)"

agent=$(pwd)/build/release/families/k47/VerrinAgent-K47
unshare --mount --net bash -euo pipefail -c '
  mount -t tmpfs tmpfs /usr/local/share
  work=/usr/local/share/Zelko/Corvane
  mkdir -p "$work"
  printf "%s\n" "{\"request\":{\"type\":\"GetStatus\"}}" exit | "$1" "Demo%20Printer" 0
  echo "== log of Demo Printer"
  cat "$work"/log/*/*.log
' demo "$agent"
