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
# The tests on a real X server (label x11) share one Xvfb with Openbox, started here and
# stopped at the end, one test at a time (CTest's lock servidor_x11): starting a server per
# test cost more than most of those tests.
servidor=""
parar_servidor() {
  if [ -n "$servidor" ]; then
    kill "$servidor" 2>/dev/null || true
    wait "$servidor" 2>/dev/null || true
  fi
  [ -n "${carpeta_x11:-}" ] && rm -rf "$carpeta_x11"
}
trap parar_servidor EXIT
if [ -z "${QUEXAL_X11_PANTALLA:-}" ] && command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
  carpeta_x11=$(mktemp -d)
  bash "$raiz/scripts/en-x11.sh" --servidor "$carpeta_x11" &
  servidor=$!
  for _ in $(seq 1 200); do
    [ -s "$carpeta_x11/pantalla" ] && break
    kill -0 "$servidor" 2>/dev/null || break
    sleep 0.05
  done
  if [ -s "$carpeta_x11/pantalla" ]; then
    export QUEXAL_X11_PANTALLA=$(cat "$carpeta_x11/pantalla")
  fi
fi
# --no-tests=error: a run in which no test ran is a failure.
estado=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "${QUEXAL_JOBS:-$(nproc)}" "$@" || estado=$?
exit $estado
