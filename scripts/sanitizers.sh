#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer (CMake option
# QUEXAL_SANITIZERS) in a build folder of its own, build-asan/ (or $QUEXAL_BUILD_DIR), and
# runs every test there through scripts/test.sh: screens, flows and the X11 ones included.
# A report stops the process that makes it (the test fails): memory errors, undefined
# behaviour and leaks. scripts/sanitizers-fugas.supp silences leaks inside libraries of the
# system (Qt, fontconfig, ...) only, never one in this project's code.
#   bash scripts/sanitizers.sh                  everything
#   bash scripts/sanitizers.sh -R test_sqlite   extra arguments go to ctest
# A test that failed only because LeakSanitizer's tracer crashed at its exit runs once more.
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
estado=0
bash "$raiz/scripts/test.sh" "$@" || estado=$?
[ "$estado" -eq 0 ] && exit 0
# LeakSanitizer's own tracer now and then crashes as it stops a process's threads at its
# exit ("Tracer caught signal 11 ... LeakSanitizer has encountered a fatal error"): a fault
# of the tool, not a finding, and the test's own checks had passed. A test that failed only
# that way (no report of memory, behaviour or leak, no failed check) runs once more, and
# fails the run if it fails again; any other failure fails it at once.
temporal="$QUEXAL_BUILD_DIR/Testing/Temporary"
[ -f "$temporal/LastTestsFailed.log" ] || exit "$estado"
solo_trazador=$(awk '
  / Testing: / { nombre = $NF; trazador[nombre] = 0; otro[nombre] = 0 }
  /Tracer caught signal|LeakSanitizer has encountered a fatal error/ { trazador[nombre] = 1 }
  /ERROR: AddressSanitizer|ERROR: LeakSanitizer: detected|runtime error:|^FAIL!|SUMMARY: / { otro[nombre] = 1 }
  END { for (n in trazador) if (trazador[n] && !otro[n]) print n }' "$temporal/LastTest.log" | sort)
fallidas=$(cut -d: -f2 "$temporal/LastTestsFailed.log" | sort)
otras=$(comm -23 <(echo "$fallidas") <(echo "$solo_trazador"))
if [ -n "$otras" ] || [ -z "$solo_trazador" ]; then exit "$estado"; fi
echo "sanitizers: el trazador de LeakSanitizer falló al salir en: $(echo $solo_trazador); se repiten una vez"
exec bash "$raiz/scripts/test.sh" -R "^($(echo $solo_trazador | tr ' ' '|'))\$"
