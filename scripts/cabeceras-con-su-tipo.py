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

Screens, sheets, dialogs and cards have a file of their own: a widget class (one deriving,
directly or through classes of src/, from a Qt widget) that derives from QDialog, or whose
name says it is a screen, sheet, dialog or card, is declared in the header named after it
and defined in the source file beside it. A header fails when such a class is declared in
it, or defined in its source file, under another name: one that holds a screen beside
other classes, and one whose source file hides a dialog (a source file without a header of
its name is held to the same rule). Small private helpers of a source file (a painted mark,
a row, a button) are not screens and may stay there.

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

# A widget class with one of these names is a screen, sheet, dialog or card whatever it
# derives from.
NOMBRE_DE_PIEZA = re.compile(r"(Screen|Sheet|Card)$|^(Dialog|Tarjeta)")

# Qt's widget classes (what a widget class of src/ derives from, at the end of its chain),
# and those that are dialogs.
DIALOGOS_QT = {"QDialog", "QMessageBox", "QFileDialog", "QInputDialog", "QProgressDialog",
               "QColorDialog", "QFontDialog", "QErrorMessage", "QWizard", "QPrintDialog",
               "QPageSetupDialog", "QPrintPreviewDialog", "QAbstractPrintDialog"}
WIDGETS_QT = DIALOGOS_QT | set("""
    QWidget QFrame QLabel QAbstractButton QPushButton QToolButton QCheckBox QRadioButton
    QCommandLinkButton QStackedWidget QMainWindow QAbstractScrollArea QScrollArea QGraphicsView
    QPdfView QCalendarWidget QLineEdit QTextEdit QPlainTextEdit QTextBrowser QComboBox
    QFontComboBox QAbstractSpinBox QSpinBox QDoubleSpinBox QDateTimeEdit QDateEdit QTimeEdit
    QAbstractSlider QSlider QScrollBar QDial QProgressBar QSplitter QTabWidget QTabBar QMenu
    QMenuBar QGroupBox QToolBar QToolBox QStatusBar QAbstractItemView QListView QListWidget
    QTableView QTableWidget QTreeView QTreeWidget QColumnView QHeaderView QDockWidget
    QLCDNumber QKeySequenceEdit QSplashScreen QMdiArea QMdiSubWindow QDialogButtonBox
    QFocusFrame QRubberBand QSizeGrip QOpenGLWidget QSvgWidget QVideoWidget QChartView
    QQuickWidget QWebEngineView QPrintPreviewWidget QUndoView
""".split())

EXCEPCION_BASE = re.compile(
    r"\bstd::(runtime_error|logic_error|exception|invalid_argument)\b|\b\w*Error\b")


sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
sys.path.insert(0, os.path.join(RAIZ, "scripts"))
limpiar = importlib.import_module("funciones-largas").limpiar  # comments and literals blanked


def bases_de(cabeza):
    """The base classes named after `:` in a class head, without qualifiers nor arguments."""
    m = re.search(r"(?<!:):(?!:)(.*)$", cabeza, re.S)
    if not m:
        return []
    texto, nivel, trozos, actual = m.group(1), 0, [], ""
    for c in texto:
        nivel += c == "<"
        nivel -= c == ">"
        if c == "," and nivel == 0:
            trozos.append(actual)
            actual = ""
        elif nivel == 0 and c != ">":
            actual += c
    trozos.append(actual)
    salida = []
    for t in trozos:
        nombres = re.findall(r"[A-Za-z_]\w*", t.split("::")[-1] if "::" in t else t)
        nombres = [n for n in nombres if n not in ("public", "protected", "private", "virtual")]
        if nombres:
            salida.append(nombres[-1])
    return salida


def clases_con_bases(texto):
    """(name, bases) of the classes defined at namespace level in a header's or source
    file's text, exception types left out."""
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
                    salida.append((nombre.group(1), bases_de(cabeza[nombre.end():])))
            pila.append(es_ns)
            pendiente = None
            continue
        if t == "}":
            if pila:
                pila.pop()
            pendiente = None
    return salida


def clases(texto):
    """Classes defined at namespace level in a header's text, exception types left out."""
    return [nombre for nombre, _ in clases_con_bases(texto)]


def llega_a(nombre, conocidas, meta, vistos=()):
    """Whether the class `nombre` derives, through `conocidas` (name -> bases), from one of
    the Qt classes in `meta`."""
    if nombre in meta:
        return True
    if nombre in vistos:
        return False
    return any(llega_a(b, conocidas, meta, vistos + (nombre,)) for b in conocidas.get(nombre, ()))


def es_pieza(nombre, conocidas):
    """Whether a class is a screen, sheet, dialog or card."""
    if not llega_a(nombre, conocidas, WIDGETS_QT):
        return False
    return bool(NOMBRE_DE_PIEZA.search(nombre)) or llega_a(nombre, conocidas, DIALOGOS_QT)


def mismo_nombre(nombre, base):
    return nombre.lower() == base.replace("_", "").lower()


def piezas_ajenas(base, textos, conocidas):
    """The screens, sheets, dialogs and cards in `textos` not named `base`."""
    salida = []
    for texto in textos:
        for nombre, _ in clases_con_bases(texto):
            if es_pieza(nombre, conocidas) and not mismo_nombre(nombre, base):
                salida.append(nombre)
    return salida


def falta(relativa, texto, fuente="", conocidas=None):
    """Why a header breaks the rule, or None. `fuente` is the text of the source file beside
    it; `conocidas` maps each class of the tree to its bases (by default, those of the two
    texts)."""
    if relativa in EXCEPCIONES:
        return None
    if conocidas is None:
        conocidas = dict(clases_con_bases(texto) + clases_con_bases(fuente))
    base = os.path.basename(relativa)[:-2]
    nombres = clases(texto)
    if base.startswith(PREFIJOS_DE_AREA):
        con_nombre = [n for n in nombres if PIEZAS_CON_NOMBRE.search(n)]
        con_nombre += [n for n in piezas_ajenas(base, [fuente], conocidas) if n not in con_nombre]
        if con_nombre:
            return "pieza de área con " + ", ".join(con_nombre) + " (va en su propia cabecera)"
        return None
    ajenas = piezas_ajenas(base, [texto, fuente], conocidas)
    if ajenas:
        return ("guarda " + ", ".join(ajenas) + " (cada pantalla, hoja, diálogo o tarjeta va en "
                "la cabecera y el fuente de su nombre)")
    if not nombres:
        return None
    if any(mismo_nombre(n, base) for n in nombres):
        return None
    return "no lleva el nombre de su clase (" + ", ".join(nombres) + ")"


def leer(ruta):
    try:
        with open(ruta, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def revisar(carpetas):
    fallos = []
    for carpeta in carpetas:
        pares = {}  # path without extension -> (header, source file)
        for directorio, _, archivos in os.walk(carpeta):
            for archivo in archivos:
                raiz, ext = os.path.splitext(os.path.join(directorio, archivo))
                if ext in (".h", ".cpp"):
                    pares.setdefault(raiz, set()).add(ext)
        textos = {raiz + ext: leer(raiz + ext) for raiz, exts in pares.items() for ext in exts}
        conocidas = {}
        for texto in textos.values():
            for nombre, bases in clases_con_bases(texto):
                conocidas.setdefault(nombre, []).extend(bases)
        for raiz in sorted(pares):
            ext = ".h" if ".h" in pares[raiz] else ".cpp"
            ruta = raiz + ext
            relativa = os.path.relpath(ruta, carpeta).replace(os.sep, "/")
            if ext == ".h":
                motivo = falta(relativa, textos[ruta], textos.get(raiz + ".cpp", ""), conocidas)
            else:
                ajenas = piezas_ajenas(os.path.basename(raiz), [textos[ruta]], conocidas)
                motivo = ("guarda " + ", ".join(ajenas) + " (cada pantalla, hoja, diálogo o "
                          "tarjeta va en la cabecera y el fuente de su nombre)") if ajenas else None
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
     "guarda InformesFacturasScreen"),
    ("shared/printing/maquetacion.h", "namespace qx {\nclass Bloque {};\nclass Maqueta {};\n}\n",
     None),
    ("core/util/fabrica.h",
     "namespace qx {\ntemplate <class T> T crear(int n) {\n  return T(n);\n}\n}\n", None),
    ("shared/widgets/plantilla.h",
     "namespace qx {\ntemplate <typename T>\nclass Plantilla : public Base<T> {};\n}\n", None),
]


# Cases with the source file beside the header: (header, its text, the source file's text,
# what is expected).
CASOS_CON_FUENTE = [
    # The update service's header declares only the service; its source file hides the
    # dialog, and its two painted marks, in an anonymous namespace.
    ("features/update/update_service.h",
     "namespace qx {\nstruct EntornoActualizacion { int a; };\nclass UpdateService {\n"
     "public:\n  explicit UpdateService(ContextoApp &app);\n};\n}\n",
     "namespace qx {\nnamespace {\nclass IconoActualizacion : public QWidget {\n"
     "public:\n  explicit IconoActualizacion(QWidget *p) : QWidget(p) {}\n};\n"
     "class DialogActualizacion : public DialogRedondeado {\npublic:\n"
     "  DialogActualizacion(QWidget *p) : DialogRedondeado(p, 20, false) {}\n};\n}\n"
     "UpdateService::UpdateService(ContextoApp &app) : app_(app) {}\n}\n",
     "guarda DialogActualizacion"),
    # A dialog whose name does not say so: it derives from QDialog through the frame.
    ("features/consultar/consultar_screen.h",
     "namespace qx {\nclass ConsultarScreen : public QWidget {};\n}\n",
     "namespace qx {\nnamespace {\nclass SelectorFecha final : public DialogRedondeado {};\n}\n}\n",
     "guarda SelectorFecha"),
    # A card drawn in its screen's source file.
    ("features/consultar/consultar_screen.h",
     "namespace qx {\nclass ConsultarScreen : public QWidget {};\n}\n",
     "namespace qx {\nnamespace {\nclass DocCard : public QFrame {};\n}\n}\n",
     "guarda DocCard"),
    # A public dialog declared in the header of the widget that opens it.
    ("shared/widgets/filtro_periodo_widget.h",
     "namespace qx {\nclass DialogRangoFechas : public DialogRedondeado {};\n"
     "class FiltroPeriodoWidget : public QWidget {};\n}\n", "",
     "guarda DialogRangoFechas"),
    # The dialog in its own files, its private painted mark beside it: passes.
    ("features/update/dialog_actualizacion.h",
     "namespace qx {\nclass DialogActualizacion : public DialogRedondeado {\n"
     "public:\n  enum class Estado { esperando };\n};\n}\n",
     "namespace qx {\nnamespace {\nclass MarcaListo : public QWidget {};\n"
     "class FilaTarjeta : public QFrame {};\n}\n}\n", None),
    # A class named like a card that is not a widget is no card.
    ("shared/models/estados_menu.h",
     "namespace qx {\nclass EstadoCard {};\nclass MenuCard {};\n}\n", "", "no lleva el nombre"),
    # An area's pieces may not hide a dialog in their source file either.
    ("features/caja/piezas_caja.h",
     "namespace qx {\nclass Inicial : public QWidget {};\n}\n",
     "namespace qx {\nnamespace {\nclass DialogContar : public QDialog {};\n}\n}\n",
     "pieza de área con DialogContar"),
]

# What the cases' classes derive from, as the tree says it.
CONOCIDAS_CASOS = {"DialogRedondeado": ["QDialog"], "BarraSuperior": ["QWidget"]}


def comprobar_casos():
    fallos = 0
    casos = [(r, t, "", e) for r, t, e in CASOS] + CASOS_CON_FUENTE
    for relativa, texto, fuente, esperado in casos:
        conocidas = dict(CONOCIDAS_CASOS)
        for nombre, bases in clases_con_bases(texto) + clases_con_bases(fuente):
            conocidas[nombre] = bases
        motivo = falta(relativa, texto, fuente, conocidas)
        bien = motivo is None if esperado is None else (motivo is not None and esperado in motivo)
        if not bien:
            fallos += 1
            print(f"caso {relativa}: se esperaba {esperado!r}, salió {motivo!r}")
    print(f"{len(casos) - fallos} de {len(casos)} casos bien")
    return 1 if fallos else 0


def main(argv):
    if argv == ["--casos"]:
        return comprobar_casos()
    carpetas = argv or [os.path.join(RAIZ, "src")]
    fallos = revisar(carpetas)
    for f in fallos:
        print(f)
    if fallos:
        print(f"{len(fallos)} cabeceras no llevan el nombre de su clase o guardan una pieza "
              "ajena (scripts/cabeceras-con-su-tipo.py dice la regla)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
