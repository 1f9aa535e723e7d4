#!/usr/bin/env bash
# Creates the demo company in the embedded database of the data folder unless its account
# exists already, and says how to sign in: e-mail, password and the administrator's PIN.
# QUEXAL_DEMO picks the kind of business: "bar" (the default: tables, a menu, the counter)
# or "taller" (a repair shop: clients, repairs and orders in several states); each has its
# own account, so both can live in one data folder. QUEXAL_DEMO_EMAIL, QUEXAL_DEMO_PASSWORD
# and QUEXAL_DEMO_PIN change the account; the program is taken from QUEXAL_BUILD_DIR
# (build/ by default). Called by run.sh.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${QUEXAL_BUILD_DIR:-$raiz/build}
demo=${QUEXAL_DEMO:-bar}
case "$demo" in
  bar) orden=crear-demo-bar; nombre="Bar Demo"; email_demo=demo@quexal.local ;;
  taller) orden=crear-demo-taller; nombre="Taller Demo"; email_demo=taller@quexal.local ;;
  *) echo "QUEXAL_DEMO debe ser bar o taller (no «$demo»)" >&2; exit 2 ;;
esac
email=${QUEXAL_DEMO_EMAIL:-$email_demo}
password=${QUEXAL_DEMO_PASSWORD:-demo1234}
pin=${QUEXAL_DEMO_PIN:-1234}
if "$build/quexal" existe-cuenta "$email" >/dev/null 2>&1; then
  echo "La cuenta de demostración $email ya existe: entra con ella."
  exit 0
fi
"$build/quexal" "$orden" "$email" "$password" "$nombre" "$pin"
echo "Empresa de demostración creada: entra con $email y la contraseña $password;"
echo "después elige «Administrador» y teclea el PIN $pin (también abre y cierra la caja)."
