#!/usr/bin/env bash
# Program starts while tills sell on one embedded data folder: six processes selling 300
# counter sales each (one a second) while the program starts every 1.5 s on the same folder,
# each start a new process up to its sign-in screen. Prints the starts, the refused ones,
# the longest and the median wait of a start; fails when a start was refused.
#   bash scripts/contencion.sh                  the whole run (about six minutes)
#   bash scripts/contencion.sh 2 30 150 50      CAJAS VENTAS CADA_MS PAUSA_MS
# Built in $QUEXAL_BUILD_DIR (build/ by default) with the rest of the tests.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${QUEXAL_BUILD_DIR:-$raiz/build}
bash "$raiz/scripts/build.sh" --target carga_arranques
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export LANG=${LANG:-C.UTF-8}
if [ $# -eq 0 ]; then set -- 6 300 1500 1000; fi
exec "$build/tests/carga_arranques" "$@"
