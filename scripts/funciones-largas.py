#!/usr/bin/env python3
"""Lists the C++ function bodies under src/ longer than N lines.

Developer's tool, not a test. Finds each body by brace matching (comments,
string and character literals, raw strings skipped) and reports the ones whose
body, from the line of its opening brace to the line of its closing brace,
spans more than N lines. Class, struct, namespace, enum, union bodies and
brace initialisers are not functions: they are entered, not reported.

    python3 scripts/funciones-largas.py            # N = 120, folder src/
    python3 scripts/funciones-largas.py -n 100 src/features
"""
import argparse
import os
import re
import sys

EXTENSIONES = (".cpp", ".h", ".hpp", ".cc", ".cxx")
NO_FUNCION = re.compile(r"\b(class|struct|namespace|enum|union)\b[^;(){}]*$")
ETIQUETA = re.compile(r"([~\w:<>,*&\s]+?)\s*\(", re.S)
CONTROL = {"if", "for", "while", "switch", "catch", "return", "do", "else", "sizeof", "decltype"}


def limpiar(texto):
    """Blanks comments and literals, keeping newlines so line numbers hold."""
    salida = []
    i, n = 0, len(texto)
    while i < n:
        c = texto[i]
        if texto.startswith("//", i):
            fin = texto.find("\n", i)
            fin = n if fin < 0 else fin
            salida.append(" " * (fin - i))
            i = fin
        elif texto.startswith("/*", i):
            fin = texto.find("*/", i + 2)
            fin = n if fin < 0 else fin + 2
            salida.append(re.sub(r"[^\n]", " ", texto[i:fin]))
            i = fin
        elif c == "R" and texto.startswith('R"', i) and (i == 0 or not (texto[i - 1].isalnum() or texto[i - 1] == "_")) \
                or (c in "uUL8" and re.match(r'(u8|u|U|L)R"', texto[i:i + 4])
                    and (i == 0 or not (texto[i - 1].isalnum() or texto[i - 1] == "_"))):
            inicio = texto.find('"', i)
            abre = texto.find("(", inicio)
            delim = texto[inicio + 1:abre]
            cierre = ")" + delim + '"'
            fin = texto.find(cierre, abre)
            fin = n if fin < 0 else fin + len(cierre)
            salida.append(texto[i:inicio + 1] + re.sub(r"[^\n]", " ", texto[inicio + 1:fin - 1]) + '"')
            i = fin
        elif c in "\"'":
            if c == "'" and i > 0 and texto[i - 1].isalnum() and i + 1 < n and texto[i + 1].isalnum():
                salida.append(c)  # separador de dígitos: 1'000
                i += 1
                continue
            j = i + 1
            while j < n and texto[j] != c and texto[j] != "\n":
                j += 2 if texto[j] == "\\" else 1
            j = min(j + 1, n)
            salida.append(c + " " * (j - i - 2) + c if j - i >= 2 else texto[i:j])
            i = j
        elif c == "#" and (i == 0 or texto[i - 1] == "\n"):
            # directivas de preprocesador (con continuaciones): fuera
            j = i
            while True:
                fin = texto.find("\n", j)
                fin = n if fin < 0 else fin
                if fin > 0 and texto[fin - 1] == "\\":
                    j = fin + 1
                    continue
                break
            salida.append(re.sub(r"[^\n]", " ", texto[i:fin]))
            i = fin
        else:
            salida.append(c)
            i += 1
    return "".join(salida)


def cortar_inicializadores(cab):
    """Cuts a constructor's member initialiser list: 'A::A(int x) : b(x)' -> 'A::A(int x)'."""
    nivel = 0
    for k, c in enumerate(cab):
        if c in "([":
            nivel += 1
        elif c in ")]":
            nivel -= 1
        elif c == ":" and nivel == 0:
            if (k + 1 < len(cab) and cab[k + 1] == ":") or (k > 0 and cab[k - 1] == ":"):
                continue
            previo = cab[:k].rstrip()
            if previo.endswith(")") or previo.endswith("noexcept"):
                return previo
    return cab


def nombre_funcion(cabecera):
    """Name of the function whose header precedes a brace, or None."""
    cab = cabecera.rstrip()
    if not cab or cab[-1] in "=,([{;" or cab.endswith("return"):
        return None
    if NO_FUNCION.search(cab.split(";")[-1].split("}")[-1]):
        return None
    # quitar la cola tras la lista de parámetros: const, noexcept, override, -> T,
    # inicializadores de constructor
    nivel, i = 0, len(cab) - 1
    cierre = -1
    # busca el ')' de la lista de parámetros: el primer ')' de nivel 0 tras el que
    # solo hay calificadores o una lista de inicializadores
    trozo = cortar_inicializadores(cab)
    cab = trozo
    m = re.search(r"\)\s*(const\s*)?(noexcept\s*(\([^)]*\))?\s*)?(override\s*|final\s*)*(->\s*[\w:<>,\s*&]+)?$", trozo)
    if not m:
        # constructor con lista de inicializadores: Clase::Clase(...) : a(x), b{y}
        m2 = re.search(r"\)\s*(noexcept\s*)?:\s*[\w:]+\s*[({]", trozo)
        if not m2:
            # lambda sin parámetros fuera de una función: [..] {
            if re.search(r"\]\s*(mutable\s*)?(->\s*[\w:<>,\s*&]+)?$", trozo):
                return "(lambda)"
            return None
        cierre = m2.start()
    else:
        cierre = m.start()
    # empareja hacia atrás el '(' de esa ')'
    nivel = 0
    j = cierre
    while j >= 0:
        if cab[j] == ")":
            nivel += 1
        elif cab[j] == "(":
            nivel -= 1
            if nivel == 0:
                break
        j -= 1
    if j < 0:
        return None
    antes = cab[:j].rstrip()
    m = re.search(r"([~\w]+(?:\s*::\s*[~\w]+)*(?:\s*operator\s*\S+)?)$", antes)
    if not m:
        return None
    nombre = re.sub(r"\s+", "", m.group(1))
    if antes.endswith("]"):
        return "(lambda)"  # a lambda outside any function, e.g. a namespace-scope table
    if nombre.split("::")[-1] in CONTROL:
        return None
    return nombre


def funciones(ruta):
    with open(ruta, encoding="utf-8", errors="replace") as f:
        texto = limpiar(f.read())
    resultado = []
    pila = []  # (es_funcion, nombre, linea_inicio, es_inicializador)
    ultimo = 0  # fin del último token estructural: inicio de la cabecera siguiente
    linea = 1
    for i, c in enumerate(texto):
        if c == "\n":
            linea += 1
        elif c == "{":
            dentro_de_funcion = any(p[0] for p in pila)
            cabecera = texto[ultimo:i]
            # a brace initialiser inside a declaration ("= {}", "f(T x = {})", "{1, {2}}"):
            # the declaration goes on after it, so its header is kept
            inicializador = not dentro_de_funcion and (
                cabecera.count("(") > cabecera.count(")")
                or cabecera.rstrip().endswith(("=", ",", "return"))
                or (pila and pila[-1][3] and not cabecera.strip()))
            nombre = None if dentro_de_funcion or inicializador else nombre_funcion(cabecera)
            pila.append((nombre is not None, nombre, linea, inicializador))
            if not inicializador:
                ultimo = i + 1
        elif c == "}":
            if pila:
                es, nombre, inicio, inicializador = pila.pop()
                if es:
                    resultado.append((nombre, inicio, linea))
                if inicializador:
                    continue
            ultimo = i + 1
        elif c == ";":
            if not any(p[0] for p in pila):
                ultimo = i + 1
    return resultado


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-n", type=int, default=120, help="lines above which a body is listed (120)")
    ap.add_argument("carpetas", nargs="*", default=["src"])
    args = ap.parse_args()
    largas = []
    for carpeta in args.carpetas:
        for raiz, _, archivos in os.walk(carpeta):
            for a in archivos:
                if a.endswith(EXTENSIONES):
                    ruta = os.path.join(raiz, a)
                    for nombre, ini, fin in funciones(ruta):
                        lineas = fin - ini + 1
                        if lineas > args.n:
                            largas.append((lineas, ruta, ini, nombre))
    for lineas, ruta, ini, nombre in sorted(largas, reverse=True):
        print(f"{lineas:5d}  {ruta}:{ini}  {nombre}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
