#!/usr/bin/env bash
# Installs the dependencies, builds the four programs and runs VerrinAgent-K47
# in private mount and network namespaces (tests/e2e/nsrun: a scratch working
# directory over the fixed one, loopback only) against a simulated K47
# printer, with a short session played from the management program's side;
# then shows the agent's log. Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERRIN_TESTS=OFF
cmake --build build/release -j "$(nproc)"

agent=$(pwd)/build/release/families/k47/VerrinAgent-K47
tests/e2e/nsrun bash -euo pipefail -c '
  /usr/bin/python3 "$2" "$1"
  echo
  echo "== the agent log of Demo Printer"
  cat /usr/local/share/Zelko/Corvane/log/"Demo Printer"/*[0-9].log
' demo "$agent" "$(pwd)/scripts/demo_session.py"
