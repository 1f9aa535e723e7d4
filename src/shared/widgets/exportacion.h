#pragma once
// Saving an exported PDF where the user chose in the save dialog.

#include <QByteArray>
#include <QString>

class QWidget;

namespace qx {

// Writes `pdf` into the folder of `elegida` (the path the save dialog answered) under the
// name typed there made safe (rutaExportacion), and announces it on `pantalla`
// (avisarExportacionGuardada). An empty `elegida` (cancelled) writes and shows nothing.
// Throws std::runtime_error when the file cannot be written.
void guardarExportacion(QWidget *pantalla, const QString &elegida, const QByteArray &pdf);
// The writing alone (no notice), safe on any thread: false when `elegida` is empty.
bool escribirExportacion(const QString &elegida, const QByteArray &pdf);
// The notice of a report written where the user just chose: «PDF guardado correctamente»
// with an «OK» that closes it, shown until pressed or replaced. On the window's thread,
// after escribirExportacion answered true; a null `pantalla` (a screen gone) shows nothing.
void avisarExportacionGuardada(QWidget *pantalla);

}  // namespace qx
