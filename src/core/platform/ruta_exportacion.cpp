/*
 * Splits the chosen path, cleans only its last part, and joins it to its folder again.
 */
#include "core/platform/ruta_exportacion.h"

#include "core/platform/impresoras.h"

#include <QDir>
#include <QFileInfo>

namespace qx {

QString rutaExportacion(const QString &elegida, const QString &extension) {
    if (elegida.trimmed().isEmpty()) return {};
    const QFileInfo info(elegida);
    QString nombre = nombreArchivoSeguro(info.fileName());
    const QString sufijo = QLatin1Char('.') + extension;
    // Any letter case counts, so a name ending in ".PDF" gets no second suffix for "pdf".
    if (!nombre.endsWith(sufijo, Qt::CaseInsensitive))
        nombre = nombreArchivoSeguro(nombre + sufijo);
    return rutaEnCarpeta(info.absoluteDir(), nombre);
}

}  // namespace qx
