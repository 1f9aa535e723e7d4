#!/usr/bin/env bash
# Checks that src/, tests/ and bench/ follow .clang-format; fails listing the files that do not.
#   scripts/formato.sh            check (what CI runs)
#   scripts/formato.sh --aplicar  rewrite the files in place
# Without clang-format it says so and passes: the build does not need it.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cd "$raiz"
if ! command -v clang-format >/dev/null; then
  echo "formato: clang-format no está instalado; no se comprueba el formato (scripts/install-deps.sh lo instala)"
  exit 0
fi
mapfile -t archivos < <(find src tests bench -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
if [ ${#archivos[@]} -eq 0 ]; then
  echo "formato: no hay archivos que comprobar" >&2
  exit 1
fi
if [ "${1:-}" = "--aplicar" ]; then
  clang-format -i --style=file "${archivos[@]}"
  echo "formato: aplicado a ${#archivos[@]} archivos"
  exit 0
fi
# One clang-format for every file: starting it costs more than formatting a file, and
# a process per file made this check the slowest step of CI after the build.
# --Werror names each file that differs ("<file>:<line>:<col>: error: ...").
salida=$(clang-format --dry-run --Werror --style=file "${archivos[@]}" 2>&1 >/dev/null) && rc=0 || rc=$?
mapfile -t mal < <(printf '%s\n' "$salida" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ $rc -ne 0 ] && [ ${#mal[@]} -eq 0 ]; then
  printf '%s\n' "$salida" >&2
  echo "formato: clang-format falló" >&2
  exit 1
fi
if [ ${#mal[@]} -gt 0 ]; then
  printf '%s\n' "${mal[@]}"
  echo "formato: ${#mal[@]} de ${#archivos[@]} archivos sin el formato de .clang-format (arreglo: bash scripts/formato.sh --aplicar)" >&2
  exit 1
fi
echo "formato: ${#archivos[@]} archivos en orden"
