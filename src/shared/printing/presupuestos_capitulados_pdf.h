#pragma once
// The A4 report of a list of chaptered budgets, on the shared report frame
// (informe_a4.h): "Presupuestos Capitulados", the company and the period, the total
// without VAT and the counts of budgets, accepted ones and drafts, then one row per
// budget (number, date, title and client, state, total). Keeps nothing between calls;
// failures (fonts, writing) reach the caller.

#include "shared/models/presupuesto_capitulado.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QString>

#include <vector>

namespace qx {

// `empresa` the company's name (the caller passes "Mi empresa" when it has none), the
// budgets in the order given, `periodo` the caption; `generado` the time printed in the
// header (now when not given).
QByteArray generarPresupuestosCapituladosPdf(const QString &empresa,
                                             const std::vector<PresupuestoCapitulado> &presupuestos,
                                             const QString &periodo,
                                             const QDateTime &generado = QDateTime());

// The state's label and colour in the report: "Enviado" green, "Aceptado" blue, "En
// ejecución" amber, "Completado" indigo; anything else "Borrador" grey.
QString etiquetaEstadoInformePresupuesto(const std::string &estado);
QColor colorEstadoInformePresupuesto(const std::string &estado);

}  // namespace qx
