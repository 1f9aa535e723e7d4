#pragma once
// Saving an exported PDF where the user chose in the save dialog.

#include <QByteArray>
#include <QString>

class QWidget;

namespace qx {

// Writes `pdf` into the folder of `elegida` (the path the save dialog answered) under the
// name typed there made safe (rutaExportacion), and tells the user on `pantalla` «PDF
// guardado correctamente». An empty `elegida` (cancelled) writes nothing. Throws
// std::runtime_error when the file cannot be written.
void guardarExportacion(QWidget *pantalla, const QString &elegida, const QByteArray &pdf);
// The writing alone (no notice), safe on any thread: false when `elegida` is empty.
bool escribirExportacion(const QString &elegida, const QByteArray &pdf);

}  // namespace qx
