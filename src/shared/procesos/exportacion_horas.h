#pragma once
// The hours workbook: the periods shown by the hours report as one sheet "Fichajes"
// (Empleado, Fecha, Entrada, Salida, Horas, Estado), times in local time, hours as
// numbers; and where it is written: a new file of its own in a folder (the temporary
// one by default), "fichajes_yyyyMMdd_HHmm_XXXXXX.xlsx" with a random tail, created
// exclusively and readable by its owner only, so no other user can read it or place a
// file or link under its name beforehand.

#include "shared/models/fichaje.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace qx {

// The workbook's bytes. Periods without a readable entry are written with an empty
// date, time and hours and the state "Entrada no válida". Throws std::runtime_error
// "No se pudo generar el archivo" when the workbook cannot be made.
QByteArray libroHorasXlsx(const std::vector<Fichaje> &filas, const QDateTime &ahora);

// Writes `bytes` to a new file in `carpeta` named after `ahora` in local time; returns
// its path. Throws std::runtime_error with a Spanish text when it cannot be written.
QString guardarLibroHoras(const QByteArray &bytes, const QDateTime &ahora, const QString &carpeta);

}  // namespace qx
