#!/usr/bin/env python3
"""Refuses an awaited result tested where it is produced.

GCC 12 miscompiles a co_await whose result a condition tests directly: `if (co_await f())`
leaks the awaited task's frame when it finishes at once and can crash when it suspends.
The code stores the result first (`const bool ok = co_await f(); if (ok)`). This check
lists every co_await
  - inside the parentheses of `if`, `while` or `switch`, or in the condition of a
    `for` (between its two semicolons: `for (; co_await f();)`),
  - that is an operand, at any level out, of `&&`, `||` or `?:`
    (`return x && co_await f()`, `c ? co_await a() : b`, `co_await f() || g`),
in the C++ files under the folders given (src/ and tests/ by default), comments and
literals skipped. It exits 1 when it finds one.

    python3 scripts/co-await-en-condiciones.py [CARPETA...]
    python3 scripts/co-await-en-condiciones.py --casos   # the check against its own cases
"""
import os
import re
import sys

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.join(RAIZ, "scripts"))
from revision_de_fuentes import archivos_cpp, comprobar_casos, limpiar  # noqa: E402
CONDICION = {"if", "while", "switch"}
CORTE = {";", "{", "}", "return", "co_return", "co_yield"}
TOKEN = re.compile(r"[A-Za-z_]\w*|&&|\|\||::|->|[-+*/%<>=!]=|\S")



def tokens(texto):
    """(token, line) pairs of a cleaned text."""
    salida = []
    linea = 1
    pos = 0
    for m in TOKEN.finditer(texto):
        linea += texto.count("\n", pos, m.start())
        pos = m.start()
        salida.append((m.group(), linea))
    return salida


def _condicion_de_for(toks, j):
    """Whether the ';' at j is the first of a `for`'s parentheses (what follows it, up to
    the next ';', is the loop's condition)."""
    nivel = 0
    puntos = 1
    k = j - 1
    while k >= 0:
        t = toks[k][0]
        if t in (")", "]", "}"):
            nivel += 1
        elif t in ("(", "[", "{"):
            if nivel > 0:
                nivel -= 1
            else:
                return t == "(" and k > 0 and toks[k - 1][0] == "for" and puntos == 1
        elif nivel == 0 and t == ";":
            puntos += 1
        k -= 1
    return False


def _hacia_atras(toks, i):
    """Whether the co_await at i is tested by what comes before it."""
    nivel = 0
    cortado = False  # a ',' or '=' of this level: what lies before belongs to another operand
    ternario_abierto = False
    j = i - 1
    while j >= 0:
        t = toks[j][0]
        if t in (")", "]"):
            nivel += 1
        elif t in ("(", "["):
            if nivel > 0:
                nivel -= 1
            else:
                if t == "(" and j > 0 and toks[j - 1][0] in CONDICION:
                    return True
                cortado = False  # one level out: a new expression around this one
                ternario_abierto = False
        elif nivel == 0 and t == ";":
            return _condicion_de_for(toks, j)
        elif nivel == 0 and t in CORTE:
            return False
        elif nivel == 0 and not cortado:
            if t in ("&&", "||", "?"):
                return True
            if t == ":":
                ternario_abierto = True
            elif t in (",", "="):
                cortado = True
        elif nivel == 0 and ternario_abierto and t == "?":
            return True
        j -= 1
    return False


def _hacia_delante(toks, i):
    """Whether the result of the co_await at i is an operand of what comes after it."""
    nivel = 0
    cortado = False
    j = i + 1
    while j < len(toks):
        t = toks[j][0]
        if t in ("(", "["):
            nivel += 1
        elif t in (")", "]"):
            if nivel > 0:
                nivel -= 1
            else:
                cortado = False
        elif nivel == 0 and t in CORTE:
            return False
        elif nivel == 0 and not cortado:
            if t in ("&&", "||", "?"):
                return True
            if t in (",", "=", ":"):
                cortado = True
        j += 1
    return False


def hallazgos(texto):
    """Lines of the co_awaits tested in place, in the order found."""
    toks = tokens(limpiar(texto))
    return [linea for i, (t, linea) in enumerate(toks)
            if t == "co_await" and (_hacia_atras(toks, i) or _hacia_delante(toks, i))]


CASOS = [
    ("if (co_await f()) x();", 1),
    ("if (!co_await f()) x();", 1),
    ("if (a &&\n    co_await f()) x();", 1),
    ("while (co_await f()) {}", 1),
    ("co_return x && co_await f();", 1),
    ("return co_await f() || y;", 1),
    ("const bool b = c ? co_await f() : g;", 1),
    ("const bool b = c ? g : co_await f();", 1),
    ("v = co_await f() ? 1 : 2;", 1),
    ("if (x(co_await f())) {}", 1),
    ("if (a && (b || co_await f())) {}", 1),
    ("if (x) co_await f();", 0),
    ("if (x) { co_await f(); }", 0),
    ("const bool ok = co_await f();\nif (!ok) co_return;", 0),
    ("co_await esperar(n == 1 ? a : b);", 0),
    ("co_await g(a && b, c || d);", 0),
    ("x = f(a ? b : c, co_await g());", 0),
    ("if (a) r = co_await f();", 0),
    ("for (auto &x : co_await lista()) {}", 0),
    ("for (; co_await f();) {}", 1),
    ("for (int i = 0; co_await f(i); ++i) {}", 1),
    ("for (; !co_await f();) {}", 1),
    ("for (; ok(co_await f());) {}", 1),
    ("for (auto x = co_await f(); x;) {}", 0),
    ("for (;; co_await f()) {}", 0),
    ("for (int i = 0; i < n; ++i) co_await f(i);", 0),
    ("for (;;) { a(); b(co_await f()); }", 0),
    ("a(); b(co_await f());", 0),
    ("for (auto l = [&] { a(); return 1; }; co_await f();) {}", 1),
    ("case 1: co_await f(); break;", 0),
    ("// if (co_await f())\nauto s = \"if (co_await f())\";", 0),
    ("auto l = [&]() -> Task<> { if (a) co_await f(); };", 0),
]


def main(argv):
    if argv == ["--casos"]:
        return comprobar_casos(CASOS, hallazgos)
    carpetas = argv or [os.path.join(RAIZ, "src"), os.path.join(RAIZ, "tests")]
    encontrados = 0
    for ruta in archivos_cpp(carpetas):
        with open(ruta, encoding="utf-8", errors="replace") as f:
            for linea in hallazgos(f.read()):
                print(f"{os.path.relpath(ruta, RAIZ)}:{linea}: co_await probado en su sitio; "
                      "guarda el resultado en una variable antes")
                encontrados += 1
    if encontrados:
        print(f"{encontrados} co_await probados en su sitio (GCC 12 compila mal ese patrón)")
    return 1 if encontrados else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
