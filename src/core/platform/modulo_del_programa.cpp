#include "core/platform/modulo_del_programa.h"

#include "core/util/categorias_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace qx {

ModuloDelPrograma cargarModuloDelPrograma(const QString &archivo, const QStringList &funciones,
                                          const QString &que) {
    const QDir aqui(QCoreApplication::applicationDirPath());
    ModuloDelPrograma m;
    for (const QString &ruta :
         {aqui.filePath(archivo), aqui.filePath(QStringLiteral("../") + archivo)}) {
        // The object may go: a library is unloaded only when asked (unload()), so what was
        // loaded stays for the rest of the program and the functions resolved stay valid.
        QLibrary lib(ruta);
        if (!lib.load()) {
            if (m.error.isEmpty()) m.error = lib.errorString();
            continue;
        }
        QList<QFunctionPointer> resueltas;
        for (const QString &f : funciones)
            if (QFunctionPointer p = lib.resolve(f.toLatin1().constData())) resueltas << p;
        if (resueltas.size() == funciones.size()) {
            m.funciones = resueltas;
            m.error.clear();
            return m;
        }
        m.error = QStringLiteral("el módulo %1 no es de esta versión").arg(ruta);
    }
    qCWarning(lcPlataforma).noquote()
        << QStringLiteral("No se pudo cargar %1: %2").arg(que, m.error);
    return m;
}

}  // namespace qx
