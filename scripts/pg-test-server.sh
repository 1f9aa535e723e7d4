#!/usr/bin/env bash
# A throwaway PostgreSQL 15 with the Supabase stand-in and Quexal's migrations, for
# trying the hosted database by hand. Unix socket only, data in a temporary folder.
#
#   scripts/pg-test-server.sh iniciar     starts it, prints the folder and the psql line
#   scripts/pg-test-server.sh parar DIR   stops it and removes the folder
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${PG_BIN:-/usr/lib/postgresql/15/bin}

como_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "${1:-}" in
  iniciar)
    [ -x "$bin/initdb" ] || { echo "No está PostgreSQL 15 en $bin" >&2; exit 1; }
    dir=$(mktemp -d /tmp/quexal-pg.XXXXXX)
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    como_postgres "$bin/initdb" -D "$dir/datos" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync >/dev/null
    cat >>"$dir/datos/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir'
wal_level = logical
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
    como_postgres "$bin/pg_ctl" -D "$dir/datos" -l "$dir/servidor.log" -w start >/dev/null
    psql=("$bin/psql" -h "$dir" -U postgres -X -q -v ON_ERROR_STOP=1)
    "${psql[@]}" -d postgres -c "CREATE DATABASE quexal"
    "${psql[@]}" -d quexal -f "$here/tests/core/backend/pg/supabase_minimo.sql"
    "${psql[@]}" -d quexal -f "$here/tests/core/backend/pg/storage_minimo.sql"
    PSQL="$bin/psql" "$here/backend/supabase/aplicar.sh" -h "$dir" -U postgres -d quexal
    echo "Servidor en $dir"
    echo "  $bin/psql -h $dir -U postgres -d quexal"
    echo "Para pararlo: $0 parar $dir"
    ;;
  parar)
    dir=${2:?Falta la carpeta del servidor}
    [ -f "$dir/datos/PG_VERSION" ] || { echo "$dir no es una carpeta de este script" >&2; exit 1; }
    como_postgres "$bin/pg_ctl" -D "$dir/datos" -m immediate -w stop >/dev/null || true
    rm -rf -- "$dir"
    ;;
  *)
    echo "Uso: $0 iniciar | parar CARPETA" >&2
    exit 2
    ;;
esac
