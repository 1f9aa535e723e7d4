#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the test run): the embedded backend against
# raw SQLite, the printing engine against a bare QPdfWriter page, and the importer against
# a raw SQLite bulk insert of the same rows (bench_importacion).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${QUEXAL_BUILD_DIR:-$raiz/build}
bash "$raiz/scripts/install-deps.sh"
bash "$raiz/scripts/build.sh" --target quexal_bench
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
"$build/bench/quexal_bench" "$@"
for b in "$build"/bench/quexal_bench_*; do
  # Only the programs: the build also leaves folders with that prefix.
  if [ -f "$b" ] && [ -x "$b" ]; then "$b"; fi
done
