#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the test run). Every figure is printed with
# the time of the program, the time of its baseline, their ratio and its goal:
#   insert + read-back and read by id       <= 2x   raw SQLite, statements prepared once
#   a live-list change reaching the list    <= 1.5x raw write + read of the row + applying it
#   counter screen                          <= 1.5x the same work with bare widgets
#   start-up to the sign-in screen          <= 1.5x a bare window (offscreen and X11)
#   PDFs                                    <= 1.5x bare QPdfWriter, fresh texts each round
#   a charge at 100,000 tickets             <= 1.2x a charge at 1,000
#   import of 3,000 rows of each kind      >= 0.5x the speed of a raw SQLite bulk insert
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
# Start-up again on a private X server, when there is one to start.
if command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
  bash "$raiz/scripts/en-x11.sh" "$build/bench/quexal_bench_arranque"
fi
