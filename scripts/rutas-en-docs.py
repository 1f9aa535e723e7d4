#!/usr/bin/env python3
"""Refuses a path in the README or docs/ that names no file of the tree.

Every path written between backticks in README.md and docs/*.md, and every relative link
target, must name something that exists, so that the maps of the docs cannot go stale
after a file moves:

- a path from the root of the repository (`src/shared/models/ticket.h`, `backend/…`,
  `scripts/…`, `docs/…`, `tests/…`, `bench/…`, `cmake/…`, `web/…`, `resources/…`);
- a path under src/ written without it (`features/tpv/cobro/dialog_cobro.cpp`,
  `shared/procesos/`, `core/util/`), when its first folder is a floor of src/, and one
  under src/shared/ written from the floor (`models/ticket.h`);
- a glob (`src/app/pantalla_*.cpp`) must match at least one file.
A path with a placeholder (`src/features/<área>/`) or an ellipsis is not checked.

    python3 scripts/rutas-en-docs.py            # README.md and docs/*.md
    python3 scripts/rutas-en-docs.py --casos    # the check against its own cases

It prints each path that names nothing, with where it is written, and exits 1 when it
finds one.
"""
import glob
import os
import re
import sys

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DESDE_RAIZ = ("src", "backend", "scripts", "docs", "tests", "bench", "cmake", "web", "resources")
PISOS_DE_SRC = ("app", "features", "sesion", "shared", "core", "modulos")
PISOS_DE_SHARED = ("models", "services", "repositories", "procesos", "printing", "widgets",
                   "bc3", "importacion")

CODIGO = re.compile(r"`([^`\n]+)`")
ENLACE = re.compile(r"\]\(([^)\s#]+)(?:#[^)]*)?\)")


def candidatas(texto):
    """(path as written, line) of each path-like token of a Markdown text."""
    salida = []
    for n, linea in enumerate(texto.split("\n"), 1):
        for m in CODIGO.finditer(linea):
            # `a.h` (`B`) and `a.cpp:12` are read as their path alone.
            for trozo in re.split(r"[\s,;()]+", m.group(1)):
                trozo = re.sub(r":\d+(-\d+)?$", "", trozo.strip())
                if "/" in trozo:
                    salida.append((trozo, n))
        for m in ENLACE.finditer(linea):
            if "://" not in m.group(1) and not m.group(1).startswith("mailto:"):
                salida.append(("enlace:" + m.group(1), n))
    return salida


def ruta_real(escrita, carpeta_doc, existe):
    """The path to look for (relative to the root), or None when it is not checked.
    `existe(path)` says whether a path or glob names something."""
    if escrita.startswith("enlace:"):
        destino = escrita[len("enlace:"):]
        return os.path.normpath(os.path.join(carpeta_doc, destino)).replace(os.sep, "/")
    if re.search(r"[<>…]|\.\.\.", escrita) or escrita.startswith(("/", "~", "$")):
        return None
    if not re.fullmatch(r"[\w.*/+-]+", escrita):
        return None  # a command, a URL path, a sentence
    primera = escrita.split("/")[0]
    if primera in DESDE_RAIZ:
        return escrita
    if primera in PISOS_DE_SRC:
        return "src/" + escrita
    if primera in PISOS_DE_SHARED:
        return "src/shared/" + escrita
    return None


def faltan(documentos, existe):
    """(document, line, path) of each checked path that names nothing. `documentos` maps
    each document's path (relative to the root) to its text."""
    salida = []
    for doc, texto in sorted(documentos.items()):
        carpeta = os.path.dirname(doc)
        for escrita, linea in candidatas(texto):
            ruta = ruta_real(escrita, carpeta, existe)
            if ruta is not None and not existe(ruta):
                salida.append((doc, linea, escrita.replace("enlace:", "")))
    return salida


def existe_en_arbol(ruta):
    ruta = ruta.rstrip("/")
    if any(c in ruta for c in "*?["):
        return bool(glob.glob(os.path.join(RAIZ, ruta)))
    return os.path.exists(os.path.join(RAIZ, ruta))


def documentos_del_arbol():
    rutas = ["README.md"] + sorted(
        os.path.relpath(p, RAIZ) for p in glob.glob(os.path.join(RAIZ, "docs", "*.md")))
    salida = {}
    for r in rutas:
        with open(os.path.join(RAIZ, r), encoding="utf-8") as f:
            salida[r.replace(os.sep, "/")] = f.read()
    return salida


# What the cases' tree holds.
ARBOL_CASOS = {"src/shared/models/ticket.h", "src/features/tpv/cobro/dialog_cobro.cpp",
               "src/app/pantalla_tpv.cpp", "docs/arquitectura.md", "backend/supabase/migrations",
               "backend/supabase/migrations/0082_intentos_de_pin.sql", "src/core/util",
               "scripts/build.sh"}


def existe_en_casos(ruta):
    ruta = ruta.rstrip("/")
    if "*" in ruta:
        patron = re.escape(ruta).replace(r"\*", "[^/]*")
        return any(re.fullmatch(patron, r) for r in ARBOL_CASOS)
    return ruta in ARBOL_CASOS


# (document, text, the paths expected to be reported)
CASOS = [
    ("docs/arquitectura.md",
     "| cobro | `src/shared/models/ticket.h`, `features/tpv/cobro/dialog_cobro.cpp:43` |\n"
     "rutas en `src/app/pantalla_*.cpp`; `core/util/`; [guía](arquitectura.md#pisos)\n"
     "`src/features/<área>/`, `registrarPantalla…`, `bash scripts/build.sh` y `a/b c`\n", []),
    # A file that moved: its old path stays in the map.
    ("docs/arquitectura.md",
     "| actualización | `src/features/update/update_service.cpp` (`DialogActualizacion`) |\n",
     ["src/features/update/update_service.cpp"]),
    # Written without src/, and a glob that matches nothing.
    ("README.md", "el diálogo en `features/tpv/dialog_cobro.cpp`; `src/app/registro_*.cpp`\n",
     ["features/tpv/dialog_cobro.cpp", "src/app/registro_*.cpp"]),
    # A record of the glossary, written from its floor of src/shared/.
    ("docs/arquitectura.md", "| ticket | `Ticket` (`models/ticket.h`) |\n"
     "| cliente | `Cliente` (`models/cliente.h`) |\n", ["models/cliente.h"]),
    # A relative link to a page that is not there; from docs/, a link up to the root.
    ("docs/uso.md", "[bancos](bancos.md), [README](../README.md), [arq](arquitectura.md)\n",
     ["bancos.md", "../README.md"]),
    ("docs/desarrollo.md",
     "la viva: `backend/supabase/migrations/0086_intentos_de_pin_por_cuenta.sql`\n",
     ["backend/supabase/migrations/0086_intentos_de_pin_por_cuenta.sql"]),
]


def comprobar_casos():
    fallos = 0
    for doc, texto, esperado in CASOS:
        salio = [ruta for _, _, ruta in faltan({doc: texto}, existe_en_casos)]
        if salio != esperado:
            fallos += 1
            print(f"caso {doc}: se esperaba {esperado!r}, salió {salio!r}")
    print(f"{len(CASOS) - fallos} de {len(CASOS)} casos bien")
    return 1 if fallos else 0


def main(argv):
    if argv == ["--casos"]:
        return comprobar_casos()
    fallos = faltan(documentos_del_arbol(), existe_en_arbol)
    for doc, linea, ruta in fallos:
        print(f"{doc}:{linea}: {ruta} no existe")
    if fallos:
        print(f"{len(fallos)} rutas de la documentación no existen "
              "(scripts/rutas-en-docs.py dice la regla)")
        return 1
    return 0


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    sys.exit(main(sys.argv[1:]))
