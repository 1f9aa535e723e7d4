#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer (CMake option
# QUEXAL_SANITIZERS) in a build folder of its own, build-asan/ (or $QUEXAL_BUILD_DIR), and
# runs every test there through scripts/test.sh: screens, flows and the X11 ones included.
# A report stops the process that makes it (the test fails): memory errors, undefined
# behaviour and leaks. scripts/sanitizers-fugas.supp silences leaks inside libraries of the
# system (Qt, fontconfig, ...) only, never one in this project's code.
#   bash scripts/sanitizers.sh                  everything
#   bash scripts/sanitizers.sh -R test_sqlite   extra arguments go to ctest
# $QUEXAL_JOBS limits the parallel jobs of the build and of ctest, as in scripts/test.sh.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
export QUEXAL_BUILD_DIR=${QUEXAL_BUILD_DIR:-$raiz/build-asan}
generador=()
command -v ninja >/dev/null && generador=(-G Ninja)
if [ ! -f "$QUEXAL_BUILD_DIR/CMakeCache.txt" ]; then
  # -O1 keeps the reports' stacks readable and the run bearable; the screens at -O0 as in CI.
  cmake -S "$raiz" -B "$QUEXAL_BUILD_DIR" "${generador[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DQUEXAL_OPTIMIZACION=-O1 -DQUEXAL_OPTIMIZACION_PANTALLAS=-O0 -DQUEXAL_SANITIZERS=ON
elif ! grep -q '^QUEXAL_SANITIZERS:BOOL=ON' "$QUEXAL_BUILD_DIR/CMakeCache.txt"; then
  echo "sanitizers: $QUEXAL_BUILD_DIR es una compilación sin sanitizers; usa otra carpeta" >&2
  exit 2
fi
# Leaks are looked for at the end of each process; what a system library keeps for its
# whole life is listed in the suppressions file.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$raiz/scripts/sanitizers-fugas.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
# Each test has four times its limit here (tests/CMakeLists.txt), and so does each of its
# functions: QtTest's own limit per function, 300 s, becomes 1,200 s.
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-1200000}
exec bash "$raiz/scripts/test.sh" "$@"
