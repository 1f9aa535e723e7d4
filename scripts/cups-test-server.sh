#!/usr/bin/env bash
# A throwaway CUPS scheduler for the printing tests and for trying printing by hand:
# cupsd in the foreground as root with `User lp`, every folder and its only listening
# socket in a temporary folder. Nothing of the system's own CUPS is touched.
#
#   scripts/cups-test-server.sh iniciar        starts it; prints the folder on the first
#                                              line and CUPS_SERVER=<socket> on the second
#   scripts/cups-test-server.sh parar DIR      stops it and removes the folder
#
# With the socket in CUPS_SERVER, lp, lpadmin, lpstat and Qt print support use it:
#   export CUPS_SERVER=DIR/cups.sock
#   lpadmin -p Tiquets -v socket://127.0.0.1:9100 -E     (a network receipt printer)
set -euo pipefail
cupsd=${CUPSD:-$(command -v cupsd || echo /usr/sbin/cupsd)}

case "${1:-}" in
  iniciar)
    [ -x "$cupsd" ] || { echo "No está cupsd (paquete cups)" >&2; exit 1; }
    [ "$(id -u)" -eq 0 ] || { echo "cupsd de pruebas necesita root (corre como lp)" >&2; exit 1; }
    getent passwd lp >/dev/null || { echo "No existe el usuario lp" >&2; exit 1; }
    # /tmp keeps the socket's path under the system's limit of about 100 bytes.
    dir=$(mktemp -d /tmp/quexal-cups.XXXXXX)
    chmod 755 "$dir"
    mkdir -p "$dir"/{conf,spool,spool/tmp,cache,state,logs}
    chown lp:lp "$dir"/spool "$dir"/spool/tmp "$dir"/cache "$dir"/state "$dir"/logs
    chmod 710 "$dir/spool"; chmod 1770 "$dir/spool/tmp"
    cat >"$dir/conf/cups-files.conf" <<CONF
User lp
Group lp
SystemGroup root
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/logs/access_log
ErrorLog $dir/logs/error_log
PageLog $dir/logs/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ConfigFilePerm 0644
LogFilePerm 0644
CONF
    cat >"$dir/conf/cupsd.conf" <<CONF
LogLevel warn
Listen $dir/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
MaxJobs 0
PreserveJobHistory No
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    : >"$dir/conf/printers.conf"
    # setsid: the scheduler outlives this script, in its own session, until `parar`.
    setsid "$cupsd" -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
      >"$dir/logs/salida" 2>&1 </dev/null &
    echo $! >"$dir/cupsd.pid"
    for _ in $(seq 1 100); do
      [ -S "$dir/cups.sock" ] && CUPS_SERVER="$dir/cups.sock" lpstat -r >/dev/null 2>&1 && break
      if ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
        echo "cupsd no arrancó:" >&2; cat "$dir/logs/salida" "$dir/logs/error_log" >&2 2>/dev/null || true
        rm -rf -- "$dir"; exit 1
      fi
      sleep 0.05
    done
    [ -S "$dir/cups.sock" ] || { echo "cupsd no abrió su socket" >&2; kill "$(cat "$dir/cupsd.pid")"; rm -rf -- "$dir"; exit 1; }
    echo "$dir"
    echo "CUPS_SERVER=$dir/cups.sock"
    ;;
  parar)
    dir=${2:?Falta la carpeta del servidor}
    [ -f "$dir/cupsd.pid" ] && [ -f "$dir/conf/cupsd.conf" ] || { echo "$dir no es una carpeta de este script" >&2; exit 1; }
    pid=$(cat "$dir/cupsd.pid")
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -rf -- "$dir"
    ;;
  *)
    echo "Uso: $0 iniciar | parar CARPETA" >&2
    exit 2
    ;;
esac
