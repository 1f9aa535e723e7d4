#!/usr/bin/env python3
"""The static tracking page (web/seguimiento) in headless Chromium, at phone width,
against a loopback stand-in of the hosted backend that answers the two tracking
procedures as PostgREST does (POST /rest/v1/rpc/<name>, the public key in "apikey" and
"Authorization", CORS for a page served from another origin).

Steps: the verification view, a wrong phone, the right phone typed in another form,
the repair's view with its photos (one of them missing), the photo viewer, the
acceptance dialog and the accepted state (written once on the backend), the
exclusive-use view without an id, and an order's view. Screenshots of each step go to
the folder given with --salida.

Exit code 77 (skipped) when Chromium is not installed.
"""

import argparse
import base64
import hashlib
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

RAIZ = Path(__file__).resolve().parents[2]
WEB = RAIZ / "web" / "seguimiento"
CLAVE = "clave-publica-de-prueba"
REPARACION = "7c9e6679-7425-40de-944b-e07fc1f90ae7"
PEDIDO = "a1b2c3d4-0000-4000-8000-000000000042"


# ---------------------------------------------------------------- images
def png(ancho, alto, color, raya):
    filas = b""
    for y in range(alto):
        fila = b"\x00"
        for x in range(ancho):
            fila += bytes(raya if (x // 12 + y // 12) % 2 else color)
        filas += fila
    def trozo(tipo, datos):
        c = struct.pack(">I", len(datos)) + tipo + datos
        return c + struct.pack(">I", zlib.crc32(tipo + datos) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + trozo(b"IHDR", struct.pack(">IIBBBBB", ancho, alto, 8, 2, 0, 0, 0))
            + trozo(b"IDAT", zlib.compress(filas)) + trozo(b"IEND", b""))


# ---------------------------------------------------------------- the backend stand-in
def comparable(telefono):
    return re.sub(r"[\s()-]", "", telefono or "")[-9:]


class Backend:
    def __init__(self):
        self.lock = threading.Lock()
        self.registros = {}
        self.intentos = {}
        # Wrong phones from the one address every call comes from (loopback), whatever
        # the links: the tenth locks the address for a minute.
        self.desde_direccion = (0, 0)
        self.llamadas = []
        self.escrituras = 0

    def comprobar(self, p_id, telefono):
        tecleado = comparable(telefono)
        if not tecleado or not p_id:
            return None
        clave = p_id.lower()
        fallos, hasta = self.intentos.get(clave, (0, 0))
        if hasta > time.time() or self.desde_direccion[1] > time.time():
            return None
        r = self.registros.get(clave)
        if r and comparable(r["fila"].get("cliente_telefono")) == tecleado:
            self.intentos.pop(clave, None)
            return r
        fallos += 1
        self.intentos[clave] = (0, time.time() + 60) if fallos >= 3 else (fallos, 0)
        de_aqui = self.desde_direccion[0] + 1
        self.desde_direccion = (0, time.time() + 60) if de_aqui >= 10 else (de_aqui, 0)
        return None

    def rechazo(self, p_id, **resto):
        # As the server answers: with the seconds left while the link is locked.
        v = {"verificado": False, **resto}
        hasta = max(self.intentos.get((p_id or "").lower(), (0, 0))[1], self.desde_direccion[1])
        if hasta > time.time():
            v["bloqueado_segundos"] = int(hasta - time.time()) + 1
        return v

    def consultar(self, p_id, telefono):
        r = self.comprobar(p_id, telefono)
        if not r:
            return self.rechazo(p_id)
        f = r["fila"]
        if r["tipo"] == "pedido":
            claves = ["estado", "descripcion", "fecha_entrada", "fecha_cita", "presupuesto", "fotos"]
            v = {"verificado": True, "tipo": "pedido", "numero_reparacion": f["numero_pedido"]}
        else:
            claves = ["numero_reparacion", "estado", "dispositivo_tipo", "marca", "modelo",
                      "numero_serie", "descripcion", "fecha_entrada", "fecha_estimada",
                      "presupuesto", "fotos"]
            v = {"verificado": True, "tipo": "reparacion"}
        v.update({k: f.get(k) for k in claves})
        return v

    def aceptar(self, p_id, telefono):
        r = self.comprobar(p_id, telefono)
        if not r:
            return self.rechazo(p_id, cambiado=False)
        cambiado = r["tipo"] == "reparacion" and r["fila"]["estado"] == "pendienteAceptacion"
        if cambiado:
            r["fila"]["estado"] = "presupuestoAceptado"
            self.escrituras += 1
        return {"verificado": True, "cambiado": cambiado, "estado": r["fila"]["estado"]}


def servidor_backend(backend, imagenes):
    class Manejador(BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def cors(self):
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS")
            self.send_header("Access-Control-Allow-Headers",
                             "apikey, authorization, content-type, accept")

        def responder(self, codigo, cuerpo, tipo="application/json"):
            datos = cuerpo if isinstance(cuerpo, bytes) else json.dumps(cuerpo).encode()
            self.send_response(codigo)
            self.cors()
            self.send_header("Content-Type", tipo)
            self.send_header("Content-Length", str(len(datos)))
            self.end_headers()
            self.wfile.write(datos)

        def do_OPTIONS(self):
            self.send_response(200)
            self.cors()
            self.send_header("Content-Length", "0")
            self.end_headers()

        def do_GET(self):
            ruta = self.path.split("?")[0]
            if ruta in imagenes:
                return self.responder(200, imagenes[ruta], "image/png")
            self.responder(404, {"message": "Object not found"})

        def do_POST(self):
            largo = int(self.headers.get("Content-Length", "0"))
            cuerpo = json.loads(self.rfile.read(largo) or b"{}")
            if (self.headers.get("apikey") != CLAVE
                    or self.headers.get("Authorization") != "Bearer " + CLAVE):
                return self.responder(401, {"message": "Invalid API key"})
            nombre = self.path.split("?")[0].rsplit("/", 1)[-1]
            if set(cuerpo) - {"p_id", "p_telefono"}:
                return self.responder(404, {"code": "PGRST202", "message": "function not found"})
            with backend.lock:
                backend.llamadas.append((nombre, cuerpo))
                if nombre == "consultar_seguimiento_reparacion":
                    return self.responder(200, backend.consultar(cuerpo.get("p_id"),
                                                                 cuerpo.get("p_telefono")))
                if nombre == "aceptar_presupuesto_reparacion":
                    return self.responder(200, backend.aceptar(cuerpo.get("p_id"),
                                                               cuerpo.get("p_telefono")))
            self.responder(404, {"code": "PGRST202", "message": "function not found"})

    return ThreadingHTTPServer(("127.0.0.1", 0), Manejador)


def servidor_pagina(config_js):
    class Manejador(BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def do_GET(self):
            ruta = self.path.split("?")[0]
            if ruta in ("/", ""):
                ruta = "/index.html"
            if ruta == "/config.js":
                datos, tipo = config_js.encode(), "text/javascript"
            else:
                archivo = (WEB / ruta.lstrip("/")).resolve()
                if WEB not in archivo.parents or not archivo.is_file():
                    self.send_response(404)
                    self.end_headers()
                    return
                datos = archivo.read_bytes()
                tipo = {".html": "text/html; charset=utf-8", ".css": "text/css",
                        ".js": "text/javascript"}.get(archivo.suffix, "application/octet-stream")
            self.send_response(200)
            self.send_header("Content-Type", tipo)
            self.send_header("Content-Length", str(len(datos)))
            self.end_headers()
            self.wfile.write(datos)

    return ThreadingHTTPServer(("127.0.0.1", 0), Manejador)


# ---------------------------------------------------------------- DevTools protocol
class Cdp:
    """A minimal DevTools client over a WebSocket (RFC 6455, text frames)."""

    def __init__(self, url):
        m = re.match(r"ws://([^/:]+):(\d+)(/.*)", url)
        self.sock = socket.create_connection((m.group(1), int(m.group(2))), timeout=30)
        clave = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {m.group(3)} HTTP/1.1\r\nHost: {m.group(1)}:{m.group(2)}\r\n"
                           "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {clave}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        respuesta = b""
        while b"\r\n\r\n" not in respuesta:
            respuesta += self.sock.recv(1)
        if b" 101 " not in respuesta.split(b"\r\n")[0]:
            raise RuntimeError("WebSocket refused: " + respuesta.decode(errors="replace"))
        self.siguiente = 0

    def _enviar(self, texto):
        datos = texto.encode()
        cabecera = bytes([0x81])
        n = len(datos)
        if n < 126:
            cabecera += bytes([0x80 | n])
        elif n < 65536:
            cabecera += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            cabecera += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mascara = os.urandom(4)
        self.sock.sendall(cabecera + mascara + bytes(b ^ mascara[i % 4] for i, b in enumerate(datos)))

    def _leer_exacto(self, n):
        datos = b""
        while len(datos) < n:
            trozo = self.sock.recv(n - len(datos))
            if not trozo:
                raise RuntimeError("DevTools closed the connection")
            datos += trozo
        return datos

    def _recibir(self):
        mensaje = b""
        while True:
            b0, b1 = self._leer_exacto(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._leer_exacto(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._leer_exacto(8))[0]
            mensaje += self._leer_exacto(n)
            if b0 & 0x80:
                return mensaje.decode()

    def __call__(self, metodo, **params):
        self.siguiente += 1
        mid = self.siguiente
        self._enviar(json.dumps({"id": mid, "method": metodo, "params": params}))
        while True:
            m = json.loads(self._recibir())
            if m.get("id") == mid:
                if "error" in m:
                    raise RuntimeError(f"{metodo}: {m['error']}")
                return m.get("result", {})


class Navegador:
    def __init__(self, chromium, carpeta):
        self.perfil = tempfile.mkdtemp(prefix="qx-chromium-")
        self.proceso = subprocess.Popen(
            [chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--no-default-browser-check", "--disable-extensions", "--hide-scrollbars",
             "--remote-debugging-port=0", "--remote-allow-origins=*",
             f"--user-data-dir={self.perfil}", "--window-size=390,844", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        puerto_archivo = Path(self.perfil) / "DevToolsActivePort"
        limite = time.time() + 30
        while not puerto_archivo.exists() or not puerto_archivo.read_text().strip():
            if time.time() > limite or self.proceso.poll() is not None:
                raise RuntimeError("Chromium did not start")
            time.sleep(0.1)
        puerto = puerto_archivo.read_text().split()[0]
        paginas = json.load(urllib.request.urlopen(f"http://127.0.0.1:{puerto}/json/list"))
        pagina = next(p for p in paginas if p.get("type") == "page")
        self.cdp = Cdp(pagina["webSocketDebuggerUrl"])
        self.carpeta = carpeta
        self.cdp("Page.enable")
        self.cdp("Runtime.enable")
        self.cdp("Emulation.setDeviceMetricsOverride", width=390, height=844,
                 deviceScaleFactor=2, mobile=True)
        self.cdp("Emulation.setTimezoneOverride", timezoneId="Europe/Madrid")

    def cerrar(self):
        self.proceso.terminate()
        try:
            self.proceso.wait(10)
        except subprocess.TimeoutExpired:
            self.proceso.kill()
        shutil.rmtree(self.perfil, ignore_errors=True)

    def js(self, expresion):
        r = self.cdp("Runtime.evaluate", expression=expresion, returnByValue=True,
                     awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError(f"JS error in {expresion!r}: {r['exceptionDetails']}")
        return r["result"].get("value")

    def esperar(self, expresion, segundos=10):
        limite = time.time() + segundos
        while time.time() < limite:
            if self.js(expresion):
                return
            time.sleep(0.05)
        raise AssertionError("timed out waiting for: " + expresion)

    def ir(self, url):
        self.cdp("Page.navigate", url=url)
        self.esperar("document.readyState === 'complete'")

    def escribir(self, selector, texto):
        self.js(f"document.querySelector({json.dumps(selector)}).focus()")
        self.js(f"(() => {{ const c = document.querySelector({json.dumps(selector)});"
                " c.value = ''; c.dispatchEvent(new Event('input')); })()")
        self.cdp("Input.insertText", text=texto)

    def pulsar(self, selector):
        caja = self.js(f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
                       " e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();"
                       " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for tipo in ("mousePressed", "mouseReleased"):
            self.cdp("Input.dispatchMouseEvent", type=tipo, x=caja[0], y=caja[1],
                     button="left", clickCount=1)

    def foto(self, nombre, completa=False):
        params = {"format": "png"}
        if completa:
            alto = self.js("document.documentElement.scrollHeight")
            params.update(captureBeyondViewport=True,
                          clip={"x": 0, "y": 0, "width": 390, "height": alto, "scale": 1})
        datos = self.cdp("Page.captureScreenshot", **params)["data"]
        (self.carpeta / f"{nombre}.png").write_bytes(base64.b64decode(datos))

    def texto(self, selector):
        return self.js(f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
                       " return e ? e.textContent : null; })()")

    def visible(self, selector):
        return self.js(f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
                       " return !!e && !e.hidden && e.getClientRects().length > 0; })()")


# ---------------------------------------------------------------- the steps
def comprobar(condicion, mensaje):
    if not condicion:
        raise AssertionError(mensaje)


def pasos(nav, pagina, backend):
    # The exclusive-use view: no id, no call.
    nav.ir(pagina + "/")
    nav.esperar("!!document.getElementById('vistaError')")
    comprobar("Acceso no disponible" in nav.texto("#vistaError"), "exclusive-use view")
    comprobar(not backend.llamadas, "the exclusive-use view called the backend")
    nav.foto("07_acceso_no_disponible")

    nav.ir(f"{pagina}/?r={REPARACION}")
    nav.esperar("!!document.getElementById('telefono')")
    comprobar(nav.js("document.activeElement.id") == "telefono", "the phone field has the focus")
    comprobar(nav.texto("#pie") == "Powered by Quexal · seguimiento.taller.example",
              f"foot line: {nav.texto('#pie')!r}")
    nav.foto("01_verificacion")

    # An empty field does nothing.
    llamadas = len(backend.llamadas)
    nav.escribir("#telefono", "  - ")
    nav.pulsar("#continuar")
    time.sleep(0.3)
    comprobar(len(backend.llamadas) == llamadas, "an empty phone called the backend")

    nav.escribir("#telefono", "611 000 000")
    nav.pulsar("#continuar")
    nav.esperar("!document.getElementById('noCoincide').hidden")
    comprobar(not nav.visible("#vistaContenido"), "a wrong phone showed the repair")
    nav.foto("02_telefono_no_coincide")
    nav.cdp("Input.insertText", text="1")
    comprobar(not nav.visible("#noCoincide"), "typing did not clear the mismatch text")

    nav.escribir("#telefono", "(+34) 612-345-678")
    nav.js("document.getElementById('telefono').dispatchEvent("
           "new KeyboardEvent('keydown', {key: 'Enter'}))")
    nav.esperar("!!document.getElementById('vistaContenido')")
    nav.esperar("[...document.querySelectorAll('.fotos img')].every(i => i.complete)"
                " && document.querySelectorAll('.fotos svg').length === 1")
    comprobar(nav.texto("#numero") == "R-0042", "repair number")
    comprobar(nav.texto("#chipEstado") == "Estado: Pdte. aceptar ppto.", nav.texto("#chipEstado"))
    comprobar(nav.texto("#importe") == "1.234,50 €", f"budget: {nav.texto('#importe')!r}")
    contenido = nav.texto("#vistaContenido")
    for esperado in ("Móvil", "Zentra", "K2", "Nº serie / IMEI", "Pantalla rota",
                     "Fecha entrada", "03/03/2025", "Entrega estimada", "10/03/2025",
                     "Fotos de la reparación"):
        comprobar(esperado in contenido, f"missing {esperado!r} in the view")
    comprobar(nav.js("document.querySelectorAll('.fotos img').length") == 2, "two photos shown")
    comprobar(nav.js("[...document.querySelectorAll('.fotos img')].every(i => i.naturalWidth > 0)"),
              "a photo did not load")
    nav.foto("03_reparacion")
    nav.foto("03_reparacion_completa", completa=True)

    nav.pulsar(".fotos button.miniatura")
    nav.esperar("!!document.getElementById('visor')")
    nav.foto("04_visor_foto")
    nav.pulsar("#visor")
    nav.esperar("!document.getElementById('visor')")

    nav.pulsar("#aceptar")
    nav.esperar("!!document.getElementById('dialogoAceptar')")
    nav.foto("05_dialogo_aceptar")
    nav.pulsar("#cancelarAceptacion")
    nav.esperar("!document.getElementById('dialogoAceptar')")
    comprobar(backend.escrituras == 0, "cancel accepted the budget")
    nav.pulsar("#aceptar")
    nav.esperar("!!document.getElementById('dialogoAceptar')")
    nav.pulsar("#confirmarAceptacion")
    nav.esperar("!!document.getElementById('bannerExito')")
    comprobar(not nav.visible("#aceptar") and not nav.visible("#chipEstado"),
              "the button or the chip stayed after accepting")
    comprobar(backend.escrituras == 1, "the budget was not accepted once")
    nav.foto("06_aceptado", completa=True)

    # Reopening the link: the backend's state, the banner from the start.
    nav.ir(f"{pagina}/?r={REPARACION}")
    nav.esperar("!!document.getElementById('telefono')")
    nav.escribir("#telefono", "612345678")
    nav.pulsar("#continuar")
    nav.esperar("!!document.getElementById('bannerExito')")
    comprobar(not nav.visible("#aceptar"), "accept button on an accepted repair")

    # An order's link.
    nav.ir(f"{pagina}/?r={PEDIDO}")
    nav.esperar("!!document.getElementById('telefono')")
    nav.escribir("#telefono", "600 111 222")
    nav.pulsar("#continuar")
    nav.esperar("!!document.getElementById('vistaContenido')")
    comprobar(nav.texto("#chipEstado") == "Estado: Cita fijada", nav.texto("#chipEstado"))
    comprobar(not nav.visible("#aceptar"), "accept button on an order")
    comprobar("Solicitud" in nav.texto("#vistaContenido"), "order request card")
    comprobar("12/03/2025 16:30" in nav.texto("#vistaContenido"), "appointment date and time")
    nav.foto("08_pedido")

    # An unknown id answers as a wrong phone.
    nav.ir(f"{pagina}/?r=00000000-0000-4000-8000-000000000000")
    nav.esperar("!!document.getElementById('telefono')")
    nav.escribir("#telefono", "612345678")
    nav.pulsar("#continuar")
    nav.esperar("!document.getElementById('noCoincide').hidden")
    comprobar("no coincide" in nav.texto("#noCoincide"), nav.texto("#noCoincide"))

    # The third wrong phone locks the link for a minute, and the page says so.
    for telefono in ("612345679", "612345670"):
        nav.cdp("Input.insertText", text="1")
        nav.escribir("#telefono", telefono)
        nav.pulsar("#continuar")
        nav.esperar("!document.getElementById('noCoincide').hidden")
    nav.esperar("document.getElementById('noCoincide').textContent.includes('bloqueado')")
    comprobar("Vuelve a intentarlo en 1 minuto." in nav.texto("#noCoincide"),
              nav.texto("#noCoincide"))
    nav.foto("09_enlace_bloqueado")

    # Wrong phones on other links from the same address add up: the tenth locks the
    # address, and then even a link never tried, with its right phone, says so.
    bloqueada = False
    for n in range(10):
        nav.ir(f"{pagina}/?r=00000000-0000-4000-8000-0000000001{n:02d}")
        nav.esperar("!!document.getElementById('telefono')")
        nav.escribir("#telefono", "612345670")
        nav.pulsar("#continuar")
        nav.esperar("!document.getElementById('noCoincide').hidden")
        if "bloqueado" in nav.texto("#noCoincide"):
            bloqueada = True
            break
    comprobar(bloqueada, "the address is locked after ten wrong phones")
    comprobar("Vuelve a intentarlo en 1 minuto." in nav.texto("#noCoincide"),
              nav.texto("#noCoincide"))
    nav.ir(f"{pagina}/?r={REPARACION}")
    nav.esperar("!!document.getElementById('telefono')")
    nav.escribir("#telefono", "612 345 678")
    nav.pulsar("#continuar")
    nav.esperar("!document.getElementById('noCoincide').hidden")
    comprobar("bloqueado" in nav.texto("#noCoincide"), nav.texto("#noCoincide"))
    nav.foto("10_direccion_bloqueada")


def sin_servidor(nav, pagina, api):
    # The backend away: the page says so in Spanish, not in the browser's words.
    api.shutdown()
    api.server_close()
    nav.ir(f"{pagina}/?r={REPARACION}")
    nav.esperar("!!document.getElementById('vistaError')")
    texto = nav.texto("#vistaError")
    comprobar("Error al cargar: no se pudo conectar con el servidor" in texto, texto)
    comprobar("Failed" not in texto and "fetch" not in texto, texto)
    nav.foto("11_sin_servidor")


def main():
    argumentos = argparse.ArgumentParser()
    argumentos.add_argument("--salida", required=True)
    argumentos = argumentos.parse_args()
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("SKIP: Chromium is not installed (Debian package 'chromium')")
        return 77
    carpeta = Path(argumentos.salida)
    carpeta.mkdir(parents=True, exist_ok=True)

    backend = Backend()
    imagenes = {"/storage/v1/object/sign/reparaciones/e/r/1.png": png(160, 120, (13, 148, 136), (240, 253, 250)),
                "/storage/v1/object/sign/reparaciones/e/r/2.png": png(120, 160, (234, 88, 12), (255, 237, 213))}
    api = servidor_backend(backend, imagenes)
    web = None
    threading.Thread(target=api.serve_forever, daemon=True).start()
    base_api = f"http://127.0.0.1:{api.server_address[1]}"
    backend.registros[REPARACION] = {"tipo": "reparacion", "fila": {
        "numero_reparacion": "R-0042", "estado": "pendienteAceptacion", "cliente_telefono": "612 345 678",
        "dispositivo_tipo": "Móvil", "marca": "Zentra", "modelo": "K2", "numero_serie": "356789012345678",
        "descripcion": "Pantalla rota tras una caída; no enciende.",
        "fecha_entrada": "2025-03-03T09:15:00+00:00", "fecha_estimada": "2025-03-10",
        "presupuesto": 1234.5,
        "fotos": [base_api + "/storage/v1/object/sign/reparaciones/e/r/1.png?token=a",
                  base_api + "/storage/v1/object/sign/reparaciones/e/r/2.png?token=b",
                  base_api + "/storage/v1/object/sign/reparaciones/e/r/3.png?token=c"]}}
    backend.registros[PEDIDO] = {"tipo": "pedido", "fila": {
        "numero_pedido": "C-0007", "estado": "citaFijada", "cliente_telefono": "600111222",
        "descripcion": "Instalación de la antena", "fecha_entrada": "2025-03-01T10:00:00.000",
        "fecha_cita": "2025-03-12T16:30:00.000", "presupuesto": None, "fotos": []}}
    config_js = ("window.QUEXAL_SEGUIMIENTO = " + json.dumps({
        "backend": base_api, "clavePublica": CLAVE,
        "direccionWeb": "https://seguimiento.taller.example"}) + ";")
    web = servidor_pagina(config_js)
    threading.Thread(target=web.serve_forever, daemon=True).start()

    nav = Navegador(chromium, carpeta)
    try:
        pasos(nav, f"http://127.0.0.1:{web.server_address[1]}", backend)
        sin_servidor(nav, f"http://127.0.0.1:{web.server_address[1]}", api)
    finally:
        nav.cerrar()
        api.shutdown()
        api.server_close()
        web.shutdown()
    print("OK: screenshots in", carpeta)
    return 0


if __name__ == "__main__":
    sys.exit(main())
