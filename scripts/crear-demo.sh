#!/usr/bin/env bash
# Creates the demo company in the embedded database of the data folder unless its account
# exists already, and says how to sign in: e-mail, password and the administrator's PIN.
# QUEXAL_DEMO_EMAIL, QUEXAL_DEMO_PASSWORD and QUEXAL_DEMO_PIN change them; the program
# is taken from QUEXAL_BUILD_DIR (build/ by default). Called by run.sh.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${QUEXAL_BUILD_DIR:-$raiz/build}
email=${QUEXAL_DEMO_EMAIL:-demo@quexal.local}
password=${QUEXAL_DEMO_PASSWORD:-demo1234}
pin=${QUEXAL_DEMO_PIN:-1234}
if "$build/quexal" existe-cuenta "$email" >/dev/null 2>&1; then
  exit 0
fi
"$build/quexal" crear-demo-bar "$email" "$password" "Bar Demo" "$pin"
echo "Empresa de demostración creada: entra con $email y la contraseña $password;"
echo "después elige «Administrador» y teclea el PIN $pin (también abre y cierra la caja)."
