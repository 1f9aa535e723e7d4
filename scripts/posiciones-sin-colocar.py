#!/usr/bin/env python3
"""Refuses a test that reads where a window stands on the screen without waiting for it to
be placed.

A window manager places a window when it gets to it, after the program has shown it; a
position read before then is one the window never keeps, and the check fails only when the
machine is busy. Every test reads screen positions through tests/support/ventana_colocada.h
(enPantalla, rectEnPantalla, marcoEnPantalla), which waits until the window is placed and
the program knows where. This check lists every call of mapToGlobal or frameGeometry in the
C++ files under the folders given (tests/ by default) outside tests/support/, comments and
literals skipped. It exits 1 when it finds one.

    python3 scripts/posiciones-sin-colocar.py [CARPETA...]
    python3 scripts/posiciones-sin-colocar.py --casos   # the check against its own cases
"""
import os
import re
import sys

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.join(RAIZ, "scripts"))
from revision_de_fuentes import archivos_cpp, comprobar_casos, limpiar  # noqa: E402
# The test support, where the one wait lives and the pointer is driven against the server.
SOPORTE = os.path.join("tests", "support") + os.sep
LLAMADA = re.compile(r"\b(mapToGlobal|frameGeometry)\s*\(")



def hallazgos(texto):
    """(line, call) of each screen position read by hand."""
    limpio = limpiar(texto)
    return [(limpio.count("\n", 0, m.start()) + 1, m.group(1)) for m in LLAMADA.finditer(limpio)]


CASOS = [
    ("const QRect r(d->mapToGlobal(QPoint(0, 0)), d->size());", 1),
    ("QCOMPARE(v.frameGeometry().size(), QSize(900, 600));", 1),
    ("auto g = b->mapToGlobal (b->rect().center());\nauto f = w.frameGeometry ();", 2),
    ("QWheelEvent e(c, QPointF(lista()->mapToGlobal(c)), QPoint(), d, b, m, f, s);", 1),
    ("const QRect r = qxtest::rectEnPantalla(d);", 0),
    ("const QRect m = qxtest::marcoEnPantalla(&v);", 0),
    ("// measured with mapToGlobal(QPoint()) once placed", 0),
    ('QFAIL("frameGeometry() fuera de la pantalla");', 0),
    ("auto p = w->mapFromGlobal(QCursor::pos());", 0),
    ("int mapToGlobalX = 0;", 0),
]


def main(argv):
    if argv == ["--casos"]:
        return comprobar_casos(CASOS, hallazgos)
    encontrados = 0
    for ruta in archivos_cpp(argv or [os.path.join(RAIZ, "tests")]):
        relativa = os.path.relpath(ruta, RAIZ)
        if relativa.startswith(SOPORTE):
            continue
        with open(ruta, encoding="utf-8", errors="replace") as f:
            for linea, llamada in hallazgos(f.read()):
                print(f"{relativa}:{linea}: {llamada} leído sin esperar a que la ventana esté "
                      "colocada; usa support/ventana_colocada.h (enPantalla, rectEnPantalla, "
                      "marcoEnPantalla)")
                encontrados += 1
    if encontrados:
        print(f"{encontrados} posiciones en pantalla leídas sin esperar a la colocación")
    return 1 if encontrados else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
