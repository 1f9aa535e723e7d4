"""What the source checks share: walking the C++ files of some folders, blanking comments
and literals, and running a check against its own table of cases (a piece of code and how
many findings it holds)."""
import importlib.util
import os

EXTENSIONES = (".cpp", ".h", ".hpp", ".cc", ".cxx")


def archivos_cpp(carpetas):
    """The C++ files under `carpetas`, in a fixed order."""
    for carpeta in carpetas:
        for base, dirs, archivos in os.walk(carpeta):
            dirs.sort()
            for nombre in sorted(archivos):
                if nombre.endswith(EXTENSIONES):
                    yield os.path.join(base, nombre)


def comprobar_casos(casos, hallazgos):
    """Runs `hallazgos` on each (code, expected count) case; 1 when any differs."""
    fallos = 0
    for codigo, esperado in casos:
        obtenido = len(hallazgos(codigo))
        if obtenido != esperado:
            print(f"caso fallido ({obtenido} en vez de {esperado}): {codigo!r}")
            fallos += 1
    print(f"{len(casos) - fallos} de {len(casos)} casos bien")
    return 1 if fallos else 0


def _cargar_limpiar():
    ruta = os.path.join(os.path.dirname(os.path.abspath(__file__)), "funciones-largas.py")
    spec = importlib.util.spec_from_file_location("funciones_largas", ruta)
    modulo = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(modulo)
    return modulo.limpiar


# A C++ text with its comments and literals blanked, newlines kept (funciones-largas.py).
limpiar = _cargar_limpiar()
