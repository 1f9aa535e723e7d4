#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo company on first start and opens
# Quexal on the embedded backend. The demo account's e-mail and password can be changed
# with QUEXAL_DEMO_EMAIL and QUEXAL_DEMO_PASSWORD.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${QUEXAL_BUILD_DIR:-$raiz/build}
bash "$raiz/scripts/install-deps.sh"
bash "$raiz/scripts/build.sh"
email=${QUEXAL_DEMO_EMAIL:-demo@quexal.local}
password=${QUEXAL_DEMO_PASSWORD:-demo1234}
if "$build/quexal" existe-cuenta "$email" >/dev/null 2>&1; then
  :
else
  "$build/quexal" crear-empresa "$email" "$password" "Bar Demo"
  echo "Empresa de demostración creada: entra con $email y la contraseña $password"
fi
exec "$build/quexal" "$@"
