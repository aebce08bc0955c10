#!/usr/bin/env bash
# Builds and runs every benchmark of bench/; each prints its ratio against a peer of the same run.
# Then the latency table (bench/latency.py): tarncli through a proxy that adds round-trip time.
set -euo pipefail
build="${1:?usage: bench.sh BUILD_DIR}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
targets=()
for f in "$root"/bench/bench_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
# tarnwick brings wait.gif beside the programs, which the windows of the GUI benchmarks show.
cmake --build "$build" -j 2 --target tarncli tarnwick latency_window "${targets[@]}"
for t in "${targets[@]}"; do
  echo "== $t"
  "$build/bin/$t"
done
echo "== latency"
python3 "$root/bench/latency.py" "$build"
