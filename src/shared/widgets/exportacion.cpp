/*
 * Puts a PDF on disk: the byte array version wraps its bytes in a QBuffer and calls the device
 * version, which copies block by block into a QSaveFile. guardarExportacion adds the notice.
 */
#include "shared/widgets/exportacion.h"

#include "core/platform/ruta_exportacion.h"
#include "shared/widgets/qx_snack.h"

#include <QBuffer>
#include <QSaveFile>

#include <stdexcept>

namespace qx {

QString escribirExportacion(const QString &elegida, const QByteArray &pdf) {
    QBuffer origen;
    origen.setData(pdf);
    origen.open(QIODevice::ReadOnly);
    return escribirExportacion(elegida, origen);
}

QString escribirExportacion(const QString &elegida, QIODevice &origen) {
    const QString ruta = rutaExportacion(elegida, QStringLiteral("pdf"));
    if (ruta.isEmpty()) return {};
    const auto fallo = [&ruta] {
        return std::runtime_error("No se pudo escribir el archivo " + ruta.toStdString() + ".");
    };
    // Saved whole or not at all: a failure halfway leaves the file that was there.
    QSaveFile f(ruta);
    // The caller may have just written `origen` and left it at its end, so reading starts with a
    // seek.
    if (!f.open(QIODevice::WriteOnly) || !origen.seek(0)) throw fallo();
    QByteArray trozo(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 leidos = origen.read(trozo.data(), trozo.size());
        if (leidos < 0) throw fallo();
        if (leidos == 0) break;
        if (f.write(trozo.constData(), leidos) != leidos) throw fallo();
    }
    // The target is replaced here. A throw before this point destroys the QSaveFile uncommitted,
    // which discards its temporary file.
    if (!f.commit()) throw fallo();
    return ruta;
}

void guardarExportacion(QWidget *pantalla, const QString &elegida, const QByteArray &pdf) {
    const QString ruta = escribirExportacion(elegida, pdf);
    if (!ruta.isEmpty()) avisarPdfGuardado(pantalla, ruta);
}

}  // namespace qx
