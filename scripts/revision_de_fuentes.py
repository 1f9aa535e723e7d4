"""What the source checks share: walking the C++ files of some folders, and running a
check against its own table of cases (a piece of code and how many findings it holds)."""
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
