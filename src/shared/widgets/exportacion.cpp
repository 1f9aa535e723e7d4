#include "shared/widgets/exportacion.h"

#include "core/platform/ruta_exportacion.h"
#include "shared/widgets/qx_snack.h"

#include <QFile>

#include <stdexcept>

namespace qx {

bool escribirExportacion(const QString &elegida, const QByteArray &pdf) {
    const QString ruta = rutaExportacion(elegida, QStringLiteral("pdf"));
    if (ruta.isEmpty()) return false;
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        throw std::runtime_error("No se pudo escribir el archivo " + ruta.toStdString() + ".");
    f.close();
    return true;
}

void avisarExportacionGuardada(QWidget *pantalla) {
    if (pantalla)
        mostrarAviso(pantalla, QStringLiteral("PDF guardado correctamente"), 0,
                     AccionAviso{QStringLiteral("OK"), {}});
}

void guardarExportacion(QWidget *pantalla, const QString &elegida, const QByteArray &pdf) {
    if (escribirExportacion(elegida, pdf)) avisarExportacionGuardada(pantalla);
}

}  // namespace qx
