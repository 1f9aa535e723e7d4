#!/usr/bin/env python3
"""Refuses a header not named after the class it declares.

Rule: a header of src/ that defines a class at namespace level (the keyword `class`, not
`struct` nor `enum class`; exception types, deriving from a std:: exception or from an
…Error class, do not count) is named after one of those classes: its file name is the class
name in lower case with its words joined by underscores (`ProductoRepository` in
`producto_repository.h`, `MesaTPV` in `mesa_tpv.h`; the check compares both without
underscores and without case).
Headers that declare only plain records (`struct`), enums and functions are named after
what they do (`dinero.h`, `boton.h`). The justified exceptions are in EXCEPCIONES below,
each with its reason.

    python3 scripts/cabeceras-con-su-tipo.py [CARPETA...]   # src/ by default
    python3 scripts/cabeceras-con-su-tipo.py --casos        # the check against its own cases

It prints each header that breaks the rule, with its classes, and exits 1 when it finds one.
"""
import importlib
import os
import re
import sys

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Headers (relative to src/) that keep another name, and why.
EXCEPCIONES = {
    "shared/printing/maquetacion.h":
        "the layout engine: blocks, columns, page policies and the layout, read together",
    "shared/widgets/iconos.h":
        "the icon set: a function per icon; the classes are the painters behind them",
    "shared/widgets/teclados.h": "the two keypads and the base they share",
    "core/platform/red.h": "the network interface: client, observer and socket, one contract",
    "core/platform/red_modulo.h": "the table of functions the network module exports",
    "core/platform/instalador.h":
        "installing an update: the signature check and the launcher, two fakeable interfaces",
    "shared/importacion/lector_xlsx.h":
        "the reader is the function leerPrimeraHoja; HojaXlsx is what it returns",
    "core/backend/sqlite/sqlite_rpc_parametros.h":
        "named with the embedded engine's other sqlite_rpc_* files it serves",
    "core/backend/sqlite/sqlite_db.h":
        "SQLite's handle, statement and transaction wrappers, named with the engine's files",
    "shared/models/copia.h": "the arguments of every record's copyWith",
    "shared/models/selectores_tpv.h":
        "the sale's pickers: functions, and the order form's and time picker's states",
    "shared/models/venta_tpv.h": "the counter sale's rules: functions, and the code field's state",
}

# Small pieces of one area's screens, and the pure rules behind them, share a header
# named after the area: no screen, dialog, sheet or card may live in one.
PREFIJOS_DE_AREA = ("piezas_", "reglas_")
PIEZAS_CON_NOMBRE = re.compile(r"(Screen|Sheet|Card|Widget)$|^Dialog|^Tarjeta")

EXCEPCION_BASE = re.compile(
    r"\bstd::(runtime_error|logic_error|exception|invalid_argument)\b|\b\w*Error\b")


sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.join(RAIZ, "scripts"))
limpiar = importlib.import_module("funciones-largas").limpiar  # comments and literals blanked


def clases(texto):
    """Classes defined at namespace level in a header's text, exception types left out."""
    limpio = limpiar(texto)
    limpio = re.sub(r"^\s*#.*$", "", limpio, flags=re.M)
    salida = []
    pila = []  # True for a namespace's brace
    pendiente = None  # (keyword, where its name starts) of the declaration whose brace comes next
    for m in re.finditer(r"[{};]|\b(?:class|struct|union|enum|namespace)\b", limpio):
        t = m.group()
        if t in ("class", "struct", "union", "enum", "namespace"):
            if pendiente is None or pendiente[0] != "enum":
                pendiente = (t, m.end())
            continue
        if t == ";":
            pendiente = None  # a forward declaration, a friend, a member
            continue
        if t == "{":
            es_ns = pendiente is not None and pendiente[0] == "namespace"
            if pendiente is not None and pendiente[0] == "class" and all(pila):
                cabeza = limpio[pendiente[1]:m.start()]
                nombre = re.match(r"\s*(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)", cabeza)
                if nombre and "(" not in cabeza and not EXCEPCION_BASE.search(cabeza):
                    salida.append(nombre.group(1))
            pila.append(es_ns)
            pendiente = None
            continue
        if t == "}":
            if pila:
                pila.pop()
            pendiente = None
    return salida


def falta(relativa, texto):
    """Why a header breaks the rule, or None."""
    if relativa in EXCEPCIONES:
        return None
    nombres = clases(texto)
    if not nombres:
        return None
    base = os.path.basename(relativa)[:-2]
    if base.startswith(PREFIJOS_DE_AREA):
        con_nombre = [n for n in nombres if PIEZAS_CON_NOMBRE.search(n)]
        if con_nombre:
            return "pieza de área con " + ", ".join(con_nombre) + " (va en su propia cabecera)"
        return None
    if any(n.lower() == base.replace("_", "").lower() for n in nombres):
        return None
    return "no lleva el nombre de su clase (" + ", ".join(nombres) + ")"


def revisar(carpetas):
    fallos = []
    for carpeta in carpetas:
        for directorio, _, archivos in os.walk(carpeta):
            for archivo in sorted(archivos):
                if not archivo.endswith(".h"):
                    continue
                ruta = os.path.join(directorio, archivo)
                relativa = os.path.relpath(ruta, carpeta).replace(os.sep, "/")
                with open(ruta, encoding="utf-8") as f:
                    motivo = falta(relativa, f.read())
                if motivo:
                    fallos.append(f"{os.path.relpath(ruta, RAIZ)}: {motivo}")
    return sorted(fallos)


CASOS = [
    ("shared/repositories/producto_repository.h",
     "namespace qx {\nclass ProductoRepository;\nstruct Dato { int a; };\n"
     "class ProductoRepository {\npublic:\n  struct Filtro {};\n  class Interna {};\n};\n}\n",
     None),
    ("shared/repositories/catalogo_repository.h",
     "namespace qx {\nclass ProductoRepository {\n};\nclass FamiliaRepository {\n};\n}\n",
     "no lleva el nombre"),
    ("shared/models/mesa_tpv.h", "namespace qx {\nclass MesaTPV final : public Base {};\n}\n",
     None),
    ("core/util/dinero.h",
     "#pragma once\nnamespace qx {\nstruct Importe { double e; };\n"
     "enum class Modo { a, b };\ndouble redondear(double);\n}\n", None),
    ("core/util/json_lectura.h",
     "namespace qx {\nclass ErrorTipo : public std::runtime_error {\n};\n"
     "int leer(const char *);\n}\n", None),
    ("core/util/texto.h",
     "// class Comentada {\nnamespace qx {\nconst char *k = \"class Literal {\";\n}\n", None),
    ("features/caja/piezas_caja.h",
     "namespace qx {\nclass Inicial : public QWidget {};\nclass BotonOcupable {};\n}\n", None),
    ("features/taller/piezas_taller.h",
     "namespace qx {\nclass TallerCard : public QFrame {};\n}\n", "pieza de área con TallerCard"),
    ("features/informes/piezas_informes.h",
     "namespace qx {\nclass DialogPdf : public QDialog {};\n}\n", "pieza de área con DialogPdf"),
    ("features/listados/informe_facturas_screen.h",
     "namespace qx {\nclass InformesFacturasScreen : public QWidget {\n  Q_OBJECT\n};\n}\n",
     "no lleva el nombre"),
    ("shared/printing/maquetacion.h", "namespace qx {\nclass Bloque {};\nclass Maqueta {};\n}\n",
     None),
    ("core/util/fabrica.h",
     "namespace qx {\ntemplate <class T> T crear(int n) {\n  return T(n);\n}\n}\n", None),
    ("shared/widgets/plantilla.h",
     "namespace qx {\ntemplate <typename T>\nclass Plantilla : public Base<T> {};\n}\n", None),
]


def comprobar_casos():
    fallos = 0
    for relativa, texto, esperado in CASOS:
        motivo = falta(relativa, texto)
        bien = motivo is None if esperado is None else (motivo is not None and esperado in motivo)
        if not bien:
            fallos += 1
            print(f"caso {relativa}: se esperaba {esperado!r}, salió {motivo!r}")
    print(f"{len(CASOS) - fallos} de {len(CASOS)} casos bien")
    return 1 if fallos else 0


def main(argv):
    if argv == ["--casos"]:
        return comprobar_casos()
    carpetas = argv or [os.path.join(RAIZ, "src")]
    fallos = revisar(carpetas)
    for f in fallos:
        print(f)
    if fallos:
        print(f"{len(fallos)} cabeceras no llevan el nombre de su clase "
              "(scripts/cabeceras-con-su-tipo.py dice la regla)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
