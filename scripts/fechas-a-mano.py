#!/usr/bin/env python3
"""Refuses a date pattern written by hand outside the date formatter.

Every date the program shows or prints goes through core/util/fechas.h (formatearFecha,
formatearCamposFecha, formatearDia, patronFecha for a date field's display format), so a
date reads the same on every screen, receipt and message. This check lists every string
literal of the C++ files under the folders given (src/ by default) that holds a
day-month or month-year pattern of Qt's date formats ("dd/MM/yyyy", "dd/MM", "d/M/yy",
"MM/yyyy"), outside the formatter's own files; dashed wire formats are left alone. Comments do not count, nor texts for the
user that spell a format in words ("dd/mm/aaaa": lower-case months are minutes to Qt).
It exits 1 when it finds one.

    python3 scripts/fechas-a-mano.py [CARPETA...]
    python3 scripts/fechas-a-mano.py --casos   # the check against its own cases
"""
import os
import re
import sys

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.join(RAIZ, "scripts"))
from revision_de_fuentes import archivos_cpp, comprobar_casos  # noqa: E402
# The formatter, relative to the root: the only files that spell the patterns.
FORMATEADOR = {os.path.join("src", "core", "util", "fechas.cpp"),
               os.path.join("src", "core", "util", "fechas.h")}
# Slashes and dots: the shown forms. Dashed dates are wire formats (ISO, the tax agency's
# "dd-MM-yyyy"), read and written as the other side fixes them.
PATRON = re.compile(r"(?<![A-Za-z])(d{1,2}[/.]M{1,2}|M{1,2}[/.]y{2,4})(?![A-Za-z])")
RAW = re.compile(r'(?:u8|u|U|L)?R"([^(\s]*)\(')


def literales(texto):
    """(content, line) of each string literal, comments skipped."""
    salida = []
    i, n, linea = 0, len(texto), 1
    while i < n:
        c = texto[i]
        if c == "\n":
            linea += 1
            i += 1
        elif texto.startswith("//", i):
            fin = texto.find("\n", i)
            i = n if fin < 0 else fin
        elif texto.startswith("/*", i):
            fin = texto.find("*/", i + 2)
            fin = n if fin < 0 else fin + 2
            linea += texto.count("\n", i, fin)
            i = fin
        elif (m := RAW.match(texto, i)) and (i == 0 or not (texto[i - 1].isalnum() or texto[i - 1] == "_")):
            cierre = ")" + m.group(1) + '"'
            fin = texto.find(cierre, m.end())
            fin = n if fin < 0 else fin
            salida.append((texto[m.end():fin], linea))
            linea += texto.count("\n", i, fin)
            i = fin + len(cierre)
        elif c == "'" and i > 0 and texto[i - 1].isalnum() and i + 1 < n and texto[i + 1].isalnum():
            i += 1  # digit separator: 1'000
        elif c in "\"'":
            j = i + 1
            while j < n and texto[j] != c and texto[j] != "\n":
                j += 2 if texto[j] == "\\" else 1
            if c == '"':
                salida.append((texto[i + 1:j], linea))
            i = j + 1
        else:
            i += 1
    return salida


def hallazgos(texto):
    """(line, pattern) of each date pattern written in a literal."""
    return [(linea, m.group(1)) for contenido, linea in literales(texto)
            for m in PATRON.finditer(contenido)]


CASOS = [
    ('t.toString(QStringLiteral("dd/MM/yyyy"));', 1),
    ('QLocale::c().toString(d, u"dd/MM/yyyy") + " " + hora;', 1),
    ('e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));', 1),
    ('x.toString(QStringLiteral("dd/MM/yy HH:mm"));', 1),
    ('local.toString(QStringLiteral("dd/MM")) + QStringLiteral(" · ");', 1),
    ('f.toString("d/M/yyyy");', 1),
    ('f.toString("dd.MM.yyyy");', 1),
    ('f.toString("MM/yyyy");', 1),
    ('auto p = R"(dd/MM/yyyy)";', 1),
    ('auto p = QStringLiteral("dd/MM/yyyy");\nauto q = QStringLiteral("dd/MM");', 2),
    ('// "dd/MM/yyyy HH:mm" of the local time', 0),
    ('/* shown as "dd/MM/yyyy" */ int a;', 0),
    ('fallo(QStringLiteral("«%1» no es una fecha (dd/mm/aaaa)"));', 0),
    ('QStringLiteral("dd/mm/yyyy HH:MM");', 0),
    ('x.toString(QStringLiteral("HH:mm"));', 0),
    ('QDate::fromString(f, QStringLiteral("dd-MM-yyyy"));', 0),
    ('x.toString(QStringLiteral("yyyyMMdd_HHmm"));', 0),
    ('formatearFecha(t, FormaFecha::DiaCorto);', 0),
    ("int n = 1'000; auto s = QStringLiteral(\"dd/MM\");", 1),
    ('auto s = "a \\" dd/MM";', 1),
]


def main(argv):
    if argv == ["--casos"]:
        return comprobar_casos(CASOS, hallazgos)
    encontrados = 0
    for ruta in archivos_cpp(argv or [os.path.join(RAIZ, "src")]):
        relativa = os.path.relpath(ruta, RAIZ)
        if relativa in FORMATEADOR:
            continue
        with open(ruta, encoding="utf-8", errors="replace") as f:
            for linea, patron in hallazgos(f.read()):
                print(f"{relativa}:{linea}: fecha con formato a mano («{patron}»); usa "
                      "core/util/fechas.h (formatearFecha, formatearCamposFecha, patronFecha)")
                encontrados += 1
    if encontrados:
        print(f"{encontrados} fechas con formato a mano fuera de core/util/fechas")
    return 1 if encontrados else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
