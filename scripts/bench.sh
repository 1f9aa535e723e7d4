#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the test run). Every figure is printed with
# the time of the program, the time of its baseline, their ratio, its goal and whether it
# meets it ("✓ cumple" or "✗ no cumple"):
#   insert + read-back and read by id       <= 2x   raw SQLite, statements prepared once
#   a live-list change reaching the list    <= 1.5x raw write + read of the row + applying it
#   counter, first opening after start      <= 2x   bare widgets doing the same reads in
#     (cold, fresh processes)                      their clock, in fresh processes too
#   counter, opening again (warm)           <= 1.5x the same bare widgets and reads
#   code lookup among 50,000 products       <= 2x   the same indexed select, raw SQLite
#   returning home with 5,000 products      <= 1.2x returning home with none
#   catalogue screen with 5,000 products    <= 1.5x the same reads with raw SQLite and the
#     (cold, fresh processes, and warm)            rows drawn as bare widgets, in its fonts
#   history and invoices: first page        <= 1.5x the same at 1,000 tickets / 200 invoices
#     (cold and warm) at 100,000 / 20,000
#   history and invoices: memory after      <= 1.3x the memory after the first page
#     scrolling through 2,000 records
#   start-up to the sign-in screen          <= 1.5x a bare window that loads the libraries
#     (offscreen and X11)                          the program loaded before its first frame
#   PDFs                                    <= 1.5x bare QPdfWriter, fresh texts each round
#   year report at 100,000 tickets: time    <= 1.5x bare QPdfWriter writing the same rows
#     (from "PDF" to the file written)             (same columns read with raw SQLite, as
#                                                  many pages as the program's report)
#   year report: longest event-loop wait    <= 100 ms (a 10 ms timer while it is made)
#   year report: peak memory of the process <= 200 MB
#   a charge at 100,000 tickets             <= 1.2x a charge at 1,000
#   import of 3,000 rows of each kind      >= 0.5x the speed of a raw SQLite bulk insert
#   BC3 import of 100,000 items: stored    <= 600 MB peak, the window's thread held
#     exactly                                      <= 100 ms at a time
#   workbook of 2,000,000 cells read, and   <= 3 s each
#     1,999,000 numbers under a 255-zero
#     format refused
# The counter, catalogue, home, history and year-report benches start the program as main
# does (Programa, its preferences and background services) on a data folder made by
# scripts/crear-demo.sh, and sign in through its screens; a "cold" figure is a first opening
# in a freshly started process, on a fresh connection.
# The benches are built with -O2 (the build folder's Release or RelWithDebInfo build).
# Sizes: the benches that seed tickets, invoices or products take them from
# QUEXAL_BENCH_TICKETS (100,000), QUEXAL_BENCH_FACTURAS (20,000) and QUEXAL_BENCH_PRODUCTOS
# (5,000), the code lookup its catalogue from QUEXAL_BENCH_PRODUCTOS_BUSQUEDA (50,000), the
# live list its tickets from QUEXAL_BENCH_TICKETS_LISTA (10,000), the read by id its rows from
# QUEXAL_BENCH_TICKETS, and the import its rows of each kind from
# QUEXAL_BENCH_FILAS_IMPORTACION (3,000); unset, the figures are those above. QUEXAL_BENCH_SOLO="crecimiento informe_anual"
# runs only the benches named (quexal_bench_<name>; "backend" for quexal_bench). The figures
# at a million tickets:
#   QUEXAL_BENCH_TICKETS=1000000 QUEXAL_BENCH_FACTURAS=200000 \
#     QUEXAL_BENCH_SOLO="crecimiento informe_anual historial" bash scripts/bench.sh
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${QUEXAL_BUILD_DIR:-$raiz/build}
bash "$raiz/scripts/install-deps.sh"
bash "$raiz/scripts/build.sh" --target quexal_bench
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
solo=${QUEXAL_BENCH_SOLO:-}
elegido() { [ -z "$solo" ] || [[ " $solo " == *" $1 "* ]]; }
if elegido backend; then "$build/bench/quexal_bench" "$@"; fi
for b in "$build"/bench/quexal_bench_*; do
  # Only the programs: the build also leaves folders with that prefix.
  if [ -f "$b" ] && [ -x "$b" ] && elegido "${b##*/quexal_bench_}"; then "$b"; fi
done
# Start-up again on a private X server, when there is one to start.
if elegido arranque && command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
  bash "$raiz/scripts/en-x11.sh" "$build/bench/quexal_bench_arranque"
fi
