#pragma once
// The two A4 list reports of the invoicing documents, on the shared report frame
// (informe_a4.h): the documents list of one type and period, and the invoice report
// grouped by payment method. Both take the rows as the screen shows them and keep
// nothing between calls; failures (fonts, writing) reach the caller.

#include "shared/models/documento.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QString>

#include <string>
#include <vector>

namespace qx {

// "Informe de Facturas", "Informe de Presupuestos", "Informe de Albaranes", "Informe de
// Facturas Proforma", "Informes Técnicos", and the list colours (the pro-forma list is
// #E8533A, not the green of the pro-forma document).
QString tituloListaDocumentos(TipoDocumento tipo);
QColor colorListaDocumentos(TipoDocumento tipo);

// `documentos` in the given order; `empresa` the company's name ("Mi empresa" when
// empty); `periodo` the caption; `generado` the time printed in the header.
QByteArray generarDocumentosListaPdf(const std::vector<Documento> &documentos,
                                     const QString &empresa, TipoDocumento tipo,
                                     const QString &periodo, const QDateTime &generado);

// The payment-method groups of the invoice report, in print order: the methods present in
// the reports' order (MedioPago), then other keys in order of first use, then "pendiente"
// (no method) last. A key is the method trimmed; keys compare exactly.
std::vector<std::pair<std::string, std::vector<const Documento *>>>
gruposPorMetodo(const std::vector<Documento> &facturas);
// The method's label (MedioPago), "Pendiente de cobro" for "pendiente", or the key.
QString etiquetaMetodoCobro(const std::string &clave);

QByteArray generarFacturasPdf(const std::vector<Documento> &facturas, const QString &empresa,
                              const QString &periodo, const QDateTime &generado);

}  // namespace qx
