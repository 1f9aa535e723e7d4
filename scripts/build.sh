#!/usr/bin/env bash
# Configures and builds Quexal into build/ (or $QUEXAL_BUILD_DIR);
# $QUEXAL_BUILD_TYPE picks the CMake build type (RelWithDebInfo by default), $QUEXAL_OPT the
# optimisation flag of that build (-O2 by default), $QUEXAL_OPT_PANTALLAS the screens' own
# (the same by default), $QUEXAL_JOBS the number of parallel jobs
# (all processors by default). The first three count when the build folder is configured.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${QUEXAL_BUILD_DIR:-$raiz/build}
generador=()
command -v ninja >/dev/null && generador=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$raiz" -B "$build" "${generador[@]}" -DCMAKE_BUILD_TYPE="${QUEXAL_BUILD_TYPE:-RelWithDebInfo}" \
    -DQUEXAL_OPTIMIZACION="${QUEXAL_OPT:--O2}" -DQUEXAL_OPTIMIZACION_PANTALLAS="${QUEXAL_OPT_PANTALLAS:-}"
fi
cmake --build "$build" --parallel "${QUEXAL_JOBS:-$(nproc)}" "$@"
