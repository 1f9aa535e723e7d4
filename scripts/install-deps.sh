#!/usr/bin/env bash
# Installs what building, running and testing Quexal needs on Debian 12, and nothing twice:
# the Debian packages, then the bundled font families (from the npm registry, pinned) into
# resources/fonts, which git ignores and the build compiles into Qt resources.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

PAQUETES=(
  cmake g++ ninja-build pkg-config lld
  qt6-base-dev libqt6sql6-sqlite qt6-websockets-dev qt6-pdf-dev qt6-svg-dev qcoro-qt6-dev
  libqrencode-dev libxlsxwriter-dev libquazip1-qt6-dev libssl-dev libsqlite3-dev nlohmann-json3-dev
  zlib1g-dev
  postgresql poppler-utils xvfb xauth fonts-noto-color-emoji fonts-dejavu-core openssl libxml2-utils
  cups cups-bsd cups-client zbar-tools clang-format qt6-translations-l10n openbox
  chromium python3 python3-openpyxl
  qtkeychain-qt6-dev qt6-image-formats-plugins dbus gnome-keyring libsecret-1-0
)

faltan=()
for p in "${PAQUETES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
done

apt_reintentando() {
  # apt may hold its lock for a moment (unattended upgrades, another install): retry.
  local intento
  for intento in $(seq 1 30); do
    if "$@"; then return 0; fi
    echo "apt ocupado o con error; reintento $intento/30 en 5 s" >&2
    sleep 5
  done
  return 1
}

if [ ${#faltan[@]} -gt 0 ]; then
  echo "Instalando: ${faltan[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  apt_reintentando $SUDO apt-get update -qq
  apt_reintentando $SUDO apt-get install -y -qq --no-install-recommends "${faltan[@]}"
fi

command -v npm >/dev/null || { echo "Falta npm (Node.js) para descargar las fuentes" >&2; exit 1; }

# Fonts: static TTFs of five families, pinned versions, with their OFL licence.
FUENTES=(
  "nunito 0.4.2 Nunito"
  "noto-sans 0.4.2 NotoSans"
  "space-grotesk 0.4.1 SpaceGrotesk"
  "dm-sans 0.4.2 DMSans"
  "dm-mono 0.4.2 DMMono"
)
destino="$here/resources/fonts"
mkdir -p "$destino"
for f in "${FUENTES[@]}"; do
  read -r paquete version prefijo <<<"$f"
  carpeta="$destino/$paquete"
  [ -f "$carpeta/.version" ] && [ "$(cat "$carpeta/.version")" = "$version" ] && continue
  tmp=$(mktemp -d)
  (cd "$tmp" && npm pack --silent "@expo-google-fonts/$paquete@$version" >/dev/null && tar xzf ./*.tgz)
  rm -rf "$carpeta"; mkdir -p "$carpeta"
  # Upright weights only; italics are not used.
  for peso in 400Regular 500Medium 600SemiBold 700Bold 800ExtraBold; do
    [ -f "$tmp/package/$peso/${prefijo}_$peso.ttf" ] && cp "$tmp/package/$peso/${prefijo}_$peso.ttf" "$carpeta/"
  done
  cp "$tmp/package/LICENSE_FONT" "$carpeta/OFL.txt" 2>/dev/null || cp "$tmp/package/LICENSE" "$carpeta/OFL.txt"
  echo "$version" > "$carpeta/.version"
  rm -rf "$tmp"
  echo "Fuente $paquete $version lista"
done
