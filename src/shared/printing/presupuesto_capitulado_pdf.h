#pragma once
// The A4 PDF of one chaptered budget for the client: the company, the budget's number,
// date, state, title and client, one band and item table per chapter (with the
// measurement lines of measured items), the total without VAT (with a summary by
// chapter when there are several), the conditions and notes and two signature blocks;
// "Quexal · web" and "Pág. X / Y" on every page. No VAT anywhere: every amount is
// without it. The accent is the budgets' own indigo, never the company's document colour.

#include "core/platform/impresoras.h"
#include "shared/models/presupuesto_capitulado.h"
#include "shared/models/tenant_config.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace qx {

class PresupuestoCapituladoPdf {
public:
    // The PDF bytes. `web` is the footer's web address (a start-up setting; empty: none).
    // Throws std::runtime_error when the fonts are missing or the PDF cannot be written.
    static QByteArray buildBytes(const PresupuestoCapitulado &presupuesto,
                                 const TenantConfig &config, const QString &web = {});
    // Builds the PDF and hands it to the share facility under nombreArchivo(); returns the
    // path it was written to (empty when the facility keeps no file). Failures (layout,
    // sharing) reach the caller.
    static QCoro::Task<QString> generar(PresupuestoCapitulado presupuesto, TenantConfig config,
                                        QString web, Compartir &compartir);

    // "PC-0007_obra_nueva_2.pdf": numeroStr, "_", slugify(titulo), ".pdf", through the
    // one file-name sanitiser.
    static QString nombreArchivo(const PresupuestoCapitulado &presupuesto);
    // Lower case, then every run of characters other than a-z and 0-9 as one "_"
    // (nothing trimmed: " Baño" gives "_ba_o").
    static QString slugify(const QString &texto);
    // "Enviado", "Aceptado", "En ejecución", "Completado"; anything else "Borrador".
    static QString estadoLabel(const std::string &estado);
};

}  // namespace qx
