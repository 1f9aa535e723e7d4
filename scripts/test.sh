#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest (offscreen).
# Extra arguments go to ctest (e.g. -R test_sqlite, -L galeria); $QUEXAL_JOBS limits the
# parallel jobs of the build and of ctest (all processors by default).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${QUEXAL_BUILD_DIR:-$raiz/build}
bash "$raiz/scripts/install-deps.sh"
bash "$raiz/scripts/build.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# --no-tests=error: a run in which no test ran is a failure.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "${QUEXAL_JOBS:-$(nproc)}" "$@"
