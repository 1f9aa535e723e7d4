/*
 * Turns the outcome of a printout into at most one notice over the widget that started it. The
 * result goes through avisar in a fixed order: one that was not printed ends at once, then comes a
 * saved file, then a direct send to a named printer, and last a leftover warning, so an earlier
 * case hides the later ones. The other entry points serve callers that hold only a path or an
 * error. A null widget silences them all.
 */
#include "shared/widgets/aviso_impresion.h"

#include "shared/widgets/qx_snack.h"

namespace qx {

const std::vector<AvisoImpresion::Impreso> &AvisoImpresion::todos() {
    static const std::vector<Impreso> lista = {
        Impreso::Recibo,      Impreso::ReciboProvisional, Impreso::TicketRegalo,
        Impreso::CopiaTicket, Impreso::CierreCaja,        Impreso::TicketTaller,
        Impreso::ParteTaller, Impreso::Documento,         Impreso::PresupuestoCapitulado,
    };
    return lista;
}

QString AvisoImpresion::nombre(Impreso que) {
    switch (que) {
    case Impreso::Recibo:
    case Impreso::ReciboProvisional:
    case Impreso::CopiaTicket:
        return QStringLiteral("Ticket");
    case Impreso::TicketRegalo:
        return QStringLiteral("Ticket regalo");
    case Impreso::CierreCaja:
        return QStringLiteral("Cierre de caja");
    case Impreso::TicketTaller:
        return QStringLiteral("Ticket de taller");
    case Impreso::ParteTaller:
        return QStringLiteral("Parte de trabajo");
    case Impreso::Documento:
        return QStringLiteral("Documento");
    case Impreso::PresupuestoCapitulado:
        return QStringLiteral("Presupuesto");
    }
    // Reached only by a value outside the enum: with no default in the switch, the compiler can
    // still warn about a printout that lacks a name.
    return QStringLiteral("Documento");
}

QString AvisoImpresion::textoEnviado(Impreso que, const QString &impresora) {
    // arg works on the literal before the + joins the name, so only the literal's %1 is replaced.
    return nombre(que) + QStringLiteral(" enviado a la impresora «%1»").arg(impresora);
}

void AvisoImpresion::avisar(QWidget *contexto, Impreso que, const ResultadoImpresion &r) {
    if (!contexto) return;
    using Via = EleccionImpresora::Via;
    if (!r.impreso) {
        // A dialog the user cancelled has no reason: nothing to tell.
        if (!r.aviso.isEmpty()) mostrarError(contexto, r.aviso);
        return;
    }
    if (!r.archivo.isEmpty()) {
        avisarPdfGuardado(contexto, r.archivo);
    } else if (r.via == Via::Directa && !r.impresora.isEmpty()) {
        // A direct print without a printer name skips this and falls to the warning below, if
        // there is one.
        mostrarConfirmacion(contexto, textoEnviado(que, r.impresora));
    } else if (!r.aviso.isEmpty()) {
        // Printed from the dialog, though not where the settings say («Impresora «X» no
        // encontrada»): the settings want looking at.
        mostrarAviso(contexto, r.aviso, 4000);
    }
}

void AvisoImpresion::avisarArchivo(QWidget *contexto, const QString &ruta) {
    if (contexto && !ruta.isEmpty()) avisarPdfGuardado(contexto, ruta);
}

void AvisoImpresion::avisarFallo(QWidget *contexto, const std::exception &error,
                                 const QString &prefijo) {
    avisarFallo(contexto, QString::fromUtf8(error.what()), prefijo);
}

void AvisoImpresion::avisarFallo(QWidget *contexto, const QString &texto, const QString &prefijo) {
    if (contexto) mostrarError(contexto, prefijo + texto);
}

}  // namespace qx
