#pragma once
// A module built beside the program (the PDF engine, the network stack), loaded the first
// time it is needed so that the program starts without its libraries.

#include <QFunctionPointer>
#include <QList>
#include <QString>
#include <QStringList>

namespace qx {

struct ModuloDelPrograma {
    // The functions asked for, in their order; empty when the module could not be loaded.
    QList<QFunctionPointer> funciones;
    QString error;  // why not (empty when it was loaded)
};

// Loads `archivo` from beside the program, then from the folder above it (the tests and
// benchmarks run from folders beside the program's), never from a path fixed at build time:
// a program installed elsewhere would load whatever lay there. Every name of `funciones`
// must be in it, or it is not of this version. Never unloaded: what it makes lives on. A
// failure is logged with `que` ("el visor de PDF").
ModuloDelPrograma cargarModuloDelPrograma(const QString &archivo, const QStringList &funciones,
                                          const QString &que);

}  // namespace qx
