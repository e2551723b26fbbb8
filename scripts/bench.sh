#!/usr/bin/env bash
# Builds the benchmarks (Release, with -DVELMORA_BENCH=ON) and runs every program of
# bench/ in one run; graphpaint_bench paints on a throwaway test desktop.
#   scripts/bench.sh [OUTFILE]     (the figures also go to stdout)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/dev/null}
"$top/scripts/install-deps.sh"
build="$top/build/bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON \
      -DVELMORA_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
desktop=$("$top/scripts/testdesktop.sh" start)
eval "$desktop"
trap '"$top/scripts/testdesktop.sh" stop' EXIT
{
  echo "# $(date -u '+%F %T') $(nproc) CPUs, $(git -C "$top" rev-parse --short HEAD)"
  for b in "$build"/bench/*_bench; do
    echo "## $(basename "$b")"
    "$b" --benchmark_color=false
  done
} 2>&1 | sed "s/\x1b\[[0-9;]*m//g" | tee "$out"
