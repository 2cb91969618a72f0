#!/usr/bin/env bash
# Installs the dependencies, builds the four programs and runs them in
# private mount and network namespaces (tests/e2e/nsrun: a scratch working
# directory over the fixed one, loopback only), each against a simulated
# printer of its own family, with a short session played from the management
# program's side: VerrinAgent-K47 at length, then VerrinAgent-K27, -K58 and
# -H41; then shows VerrinAgent-K47's log. Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERRIN_TESTS=OFF
cmake --build build/release -j "$(nproc)"

families=$(pwd)/build/release/families
tests/e2e/nsrun bash -euo pipefail -c '
  /usr/bin/python3 "$@"
  echo
  echo "== the agent log of Demo Printer"
  cat /usr/local/share/Zelko/Corvane/log/"Demo Printer"/*[0-9].log
' demo "$(pwd)/scripts/demo_session.py" \
  "$families/k47/VerrinAgent-K47" "$families/k27/VerrinAgent-K27" \
  "$families/k58/VerrinAgent-K58" "$families/h41/VerrinAgent-H41"
