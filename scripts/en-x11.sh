#!/usr/bin/env bash
# Runs one command on a private X server with a window manager, as on a desk: starts Xvfb
# on a free display, Openbox on it, runs the command with QT_QPA_PLATFORM=xcb and stops
# both afterwards, whatever the command's outcome. The command's exit status is returned.
# Each run has its own server, so tests run in parallel do not take focus from each other.
#   bash scripts/en-x11.sh ./build/tests/pruebas_app_2 test_tpv_screen
# With QUEXAL_X11_PANTALLA set (scripts/test.sh sets it), the command runs on that display,
# a server already running with its window manager, and nothing is started here.
#   bash scripts/en-x11.sh --servidor CARPETA   starts Xvfb and Openbox for others to share,
#                                               writes the display into CARPETA/pantalla and
#                                               stays until it is stopped (kill)
set -euo pipefail
[ $# -gt 0 ] || { echo "uso: $0 PROGRAMA [ARGUMENTOS...]" >&2; exit 2; }
if [ -n "${QUEXAL_X11_PANTALLA:-}" ] && [ "$1" != --servidor ]; then
  export DISPLAY="$QUEXAL_X11_PANTALLA" QT_QPA_PLATFORM=xcb
  exec "$@"
fi
command -v Xvfb >/dev/null || { echo "Falta Xvfb (paquete xvfb)" >&2; exit 1; }
command -v openbox >/dev/null || { echo "Falta openbox (paquete openbox)" >&2; exit 1; }

tmp=$(mktemp -d)
pid_x=""
pid_wm=""
parar() {
  [ -n "$pid_wm" ] && kill "$pid_wm" 2>/dev/null && wait "$pid_wm" 2>/dev/null
  [ -n "$pid_x" ] && kill "$pid_x" 2>/dev/null && wait "$pid_x" 2>/dev/null
  rm -rf "$tmp"
}
trap parar EXIT
trap 'exit 143' TERM INT

# -displayfd: the server picks a free display number and writes it once it accepts clients.
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
pid_x=$!
exec 3>&-
for _ in $(seq 1 100); do
  [ -s "$tmp/display" ] && break
  kill -0 "$pid_x" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$tmp/display" ] || { echo "Xvfb no arrancó" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"

# Openbox runs its start-up command once it manages the screen.
HOME="$tmp" openbox --sm-disable --startup "touch $tmp/wm-listo" >"$tmp/openbox.log" 2>&1 &
pid_wm=$!
for _ in $(seq 1 100); do
  [ -e "$tmp/wm-listo" ] && break
  kill -0 "$pid_wm" 2>/dev/null || { cat "$tmp/openbox.log" >&2; exit 1; }
  sleep 0.05
done
[ -e "$tmp/wm-listo" ] || { echo "Openbox no arrancó" >&2; exit 1; }

if [ "$1" = --servidor ]; then
  carpeta=${2:?Falta la carpeta}
  echo "$DISPLAY" >"$carpeta/pantalla.tmp"
  mv "$carpeta/pantalla.tmp" "$carpeta/pantalla"
  # Until stopped; the trap then stops Openbox and Xvfb.
  trap 'exit 0' TERM INT
  while kill -0 "$pid_x" 2>/dev/null; do sleep 1 & wait $!; done
  exit 1
fi

export QT_QPA_PLATFORM=xcb
estado=0
"$@" || estado=$?
exit $estado
