#pragma once
// Saving an exported PDF where the user chose in the save dialog.

#include <QByteArray>
#include <QString>

class QIODevice;
class QWidget;

namespace qx {

// Writes `pdf` into the folder of `elegida` (the path the save dialog answered) under the
// name typed there made safe (rutaExportacion), and announces it on `pantalla`
// (avisarPdfGuardado). An empty `elegida` (cancelled) writes and shows nothing.
// Throws std::runtime_error when the file cannot be written.
void guardarExportacion(QWidget *pantalla, const QString &elegida, const QByteArray &pdf);
// The writing alone (no notice), safe on any thread: the path written, "" when `elegida`
// is empty. The file is saved whole or not at all: a failure leaves whatever was there.
QString escribirExportacion(const QString &elegida, const QByteArray &pdf);
// The same with the bytes of `origen` (a file a report was written into), read from its
// start in slices: a report of hundreds of megabytes is never held in memory.
QString escribirExportacion(const QString &elegida, QIODevice &origen);

}  // namespace qx
