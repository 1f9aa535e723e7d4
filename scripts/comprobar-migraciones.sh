#!/usr/bin/env bash
# Checks that every upgrade of the hosted database equals a fresh install. For each commit
# of this checkout's history that changed backend/ (or the commits given), on a throwaway
# PostgreSQL 15 (scripts/pg-test-server.sh): a database gets that commit's backend
# folder (its aplicar.sh, or its schema.sql before there was one), then today's
# aplicar.sh; its structure (tests/core/backend/pg/catalogo.sql: tables, columns, keys,
# indexes, functions, policies, grants, triggers, buckets) must equal the one of a
# database installed afresh with today's aplicar.sh. Prints one line per commit and the
# differences of those that differ; fails when one differs, fails to upgrade or cannot
# be installed at all.
#
#   scripts/comprobar-migraciones.sh              every commit that changed backend/
#   scripts/comprobar-migraciones.sh 4457e43 ...  those commits only
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
bin=${PG_BIN:-/usr/lib/postgresql/15/bin}
catalogo="$raiz/tests/core/backend/pg/catalogo.sql"
buckets="SELECT 'bucket ' || id || ' public=' || public FROM storage.buckets ORDER BY id"

if [ $# -gt 0 ]; then
  commits=("$@")
else
  # Oldest first; the last one is today's backend, which must equal itself.
  mapfile -t commits < <(git -C "$raiz" log --reverse --format=%h HEAD -- backend/)
fi
[ ${#commits[@]} -gt 0 ] || { echo "Ningún commit que comprobar" >&2; exit 2; }

servidor=$(bash "$raiz/scripts/pg-test-server.sh" iniciar | sed -n 's/^Servidor en //p')
[ -n "$servidor" ] || { echo "No arrancó el servidor de pruebas" >&2; exit 1; }
trabajo=$(mktemp -d)
trap 'bash "$raiz/scripts/pg-test-server.sh" parar "$servidor"; rm -rf -- "$trabajo"' EXIT
psql=("$bin/psql" -h "$servidor" -U postgres -X -q -v ON_ERROR_STOP=1)

estructura() {
  "${psql[@]}" -d "$1" -At -f "$catalogo" && "${psql[@]}" -d "$1" -At -c "$buckets"
}
# The database made by scripts/pg-test-server.sh is the fresh install.
estructura quexal >"$trabajo/fresca.txt"

fallos=0
for c in "${commits[@]}"; do
  bd="desde_$c"
  carpeta="$trabajo/$c"
  mkdir -p "$carpeta"
  git -C "$raiz" archive "$c" backend | tar -x -C "$carpeta"
  # Supabase's own schemas as that commit's tests stood them in (its storage had the
  # columns its migrations set), or today's where it had none.
  for f in supabase_minimo.sql storage_minimo.sql; do
    git -C "$raiz" show "$c:tests/core/backend/pg/$f" >"$carpeta/$f" 2>/dev/null ||
      cp "$raiz/tests/core/backend/pg/$f" "$carpeta/$f"
  done
  if ! {
    "${psql[@]}" -d postgres -c "CREATE DATABASE \"$bd\"" &&
      "${psql[@]}" -d "$bd" -f "$carpeta/supabase_minimo.sql" &&
      "${psql[@]}" -d "$bd" -f "$carpeta/storage_minimo.sql" &&
      # Columns Supabase's buckets have, which some releases set without looking.
      "${psql[@]}" -d "$bd" -c "ALTER TABLE storage.buckets
        ADD COLUMN IF NOT EXISTS file_size_limit bigint,
        ADD COLUMN IF NOT EXISTS allowed_mime_types text[]" &&
      if [ -x "$carpeta/backend/supabase/aplicar.sh" ]; then
        PSQL="$bin/psql" bash "$carpeta/backend/supabase/aplicar.sh" -h "$servidor" -U postgres -d "$bd"
      else
        "${psql[@]}" -d "$bd" --single-transaction -f "$carpeta/backend/schema.sql"
      fi
  } >"$trabajo/$c.log" 2>&1; then
    echo "$c: no se pudo instalar esa versión"
    sed 's/^/    /' "$trabajo/$c.log" | tail -5
    fallos=$((fallos + 1))
    continue
  fi
  if ! PSQL="$bin/psql" bash "$raiz/backend/supabase/aplicar.sh" -h "$servidor" -U postgres \
    -d "$bd" >"$trabajo/$c.log" 2>&1; then
    echo "$c: FALLA al actualizar"
    sed 's/^/    /' "$trabajo/$c.log" | tail -10
    fallos=$((fallos + 1))
    continue
  fi
  estructura "$bd" >"$trabajo/$c.txt"
  if diff -u "$trabajo/fresca.txt" "$trabajo/$c.txt" >"$trabajo/$c.diff"; then
    echo "$c: igual que una instalación nueva"
  else
    echo "$c: DISTINTA de una instalación nueva"
    grep '^[-+][^-+]' "$trabajo/$c.diff" | sed 's/^/    /'
    fallos=$((fallos + 1))
  fi
  "${psql[@]}" -d postgres -c "DROP DATABASE \"$bd\"" >/dev/null
done
echo "Comprobados ${#commits[@]} commits; $fallos distintos o con fallos."
[ "$fallos" -eq 0 ]
