#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo company on first start (a bar, or a
# repair shop with QUEXAL_DEMO=taller) and opens Quexal on the embedded backend. The demo account's e-mail, password and administrator
# PIN can be changed with QUEXAL_DEMO_EMAIL, QUEXAL_DEMO_PASSWORD and QUEXAL_DEMO_PIN
# (see scripts/crear-demo.sh).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${QUEXAL_BUILD_DIR:-$raiz/build}
bash "$raiz/scripts/install-deps.sh"
# The program and the modules it loads only: the test programs are built by scripts/test.sh.
bash "$raiz/scripts/build.sh" --target quexal
QUEXAL_BUILD_DIR=$build bash "$raiz/scripts/crear-demo.sh"
exec "$build/quexal" "$@"
