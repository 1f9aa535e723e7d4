#!/usr/bin/env bash
# Applies Quexal's database to a Supabase project (or to any PostgreSQL with Supabase's
# roles and auth schema): backend/schema.sql (through tablas.sql, which brings the
# tables of a database made by an earlier release up to it), then every file of
# migrations/ in name order, all in one transaction, so a failure leaves the database as
# it was. The same command installs a new database and updates an existing one.
#
#   backend/supabase/aplicar.sh "$DATABASE_URL"
#   backend/supabase/aplicar.sh -h HOST -p PUERTO -U USUARIO -d BASE
#
# The arguments are psql's connection options. PSQL names another psql program.
set -euo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || { echo "Uso: $0 URL_DE_CONEXIÓN | opciones de conexión de psql" >&2; exit 2; }

archivos=(-f "$aqui/tablas.sql")
for m in "$aqui"/migrations/*.sql; do
  archivos+=(-f "$m")
done

# Only warnings and errors are shown (the guarded steps skip quietly). PostgREST
# rereads the tables and functions once the transaction commits.
exec "${PSQL:-psql}" "$@" -X -q -v ON_ERROR_STOP=1 --single-transaction \
  -c "SET client_min_messages = warning" \
  "${archivos[@]}" \
  -c "NOTIFY pgrst, 'reload schema'"
